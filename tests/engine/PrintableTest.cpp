#include "engine/Printable.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

TEST(Printable, EscapesWhatATerminalWouldNotShowAndKeepsTheRest) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"Restart_Btn", "Restart_Btn"},
        {"", ""},
        {"Caf\xc3\xa9 \xe2\x82\xac", "Caf\xc3\xa9 \xe2\x82\xac"},  // letters of any script stay
        {"a\tb\nc\r", "a\\tb\\nc\\r"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x1b[2J", "\\x1b[2J"},  // a terminal control sequence
        {"\x7f", "\\x7f"},
        {"\xff\xfe", "\\xff\\xfe"},
        {"\xc3", "\\xc3"},                    // a sequence cut short
        {"\xc0\xaf", "\\xc0\\xaf"},           // an overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
        {"\xef\xbb\xbftap", "\\u{feff}tap"},  // a byte-order mark
        {"a\xe2\x80\xae"
         "b",
         "a\\u{202e}b"},            // right-to-left override
        {"\xc2\x85", "\\u{0085}"},  // a C1 control
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(Printable(c.in), c.out);
    }
}

TEST(Printable, CutsLongTextAndSaysHowLongItWas) {
    EXPECT_EQ(Printable(std::string(10, 'a'), 10), "aaaaaaaaaa");
    EXPECT_EQ(Printable(std::string(11, 'a'), 10), "aaaaaaaaaa... (11 bytes)");
    const std::string huge(1 << 20, 'x');
    const std::string shown = Printable(huge);
    EXPECT_EQ(shown, std::string(80, 'x') + "... (1048576 bytes)");
    // An escape or a letter is never split by the cut.
    EXPECT_EQ(Printable("abc\x01", 5), "abc... (4 bytes)");
    EXPECT_EQ(Printable("abcd\xc3\xa9", 5), "abcd... (6 bytes)");
}

}  // namespace
}  // namespace engine
