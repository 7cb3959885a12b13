/*
 * Compares the engine's number parsing and printing, built on the C library, with std::from_chars
 * and std::to_chars over the same lists of inputs. Parsing is checked for the error code, the
 * place where it stopped and the value, as double and as float; printing is checked character by
 * character.
 */
#include "engine/FloatChars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// The C-library versions stand in for std::from_chars and std::to_chars where the standard
// library lacks them (the browser build); here the standard library's are the reference.

TEST(FloatCharsTest, ParsingAgreesWithTheStandardLibrary) {
    // Several of these are where strtod and from_chars differ: from_chars refuses a leading plus
    // or blank, and reads "0x10" as 0, stopping at the x.
    const std::vector<std::string> texts = {
        "0",
        "-0",
        "1",
        "0.5",
        ".5",
        "5.",
        "-3.25",
        "1e3",
        "1E-3",
        "2.5e+2",
        "1e400",
        "-1e400",
        "1e-400",
        "inf",
        "-INF",
        "nan",
        "12abc",
        "1,5",
        "",
        "-",
        "+1",
        " 1",
        "0x10",
        "e5",
        "3.4028236e38",
        "1.17549435e-38",
        "0.1",
        "123456789012345678901234567890",
    };
    for (const std::string& text : texts) {
        const char* first = text.data();
        const char* last = first + text.size();
        // Both start from the same odd value, so a failed parse that wrongly writes a result shows
        // up as a difference.
        double expected = 42;
        double actual = 42;
        const auto want = std::from_chars(first, last, expected);
        const auto got = engine::FloatFromCharsByC(first, last, actual);
        EXPECT_EQ(static_cast<int>(got.ec), static_cast<int>(want.ec)) << "'" << text << "'";
        if (want.ec != std::errc::invalid_argument) {
            EXPECT_EQ(got.ptr - first, want.ptr - first) << "'" << text << "'";
        }
        // NaN is unequal even to itself, so it needs its own check.
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(actual)) << "'" << text << "'";
        } else {
            EXPECT_EQ(actual, expected) << "'" << text << "'";
        }
        float expectedF = 42;
        float actualF = 42;
        // Parsed again as float because the limits differ: 3.4028236e38 is a plain double but just
        // too large for a float.
        const auto wantF = std::from_chars(first, last, expectedF);
        const auto gotF = engine::FloatFromCharsByC(first, last, actualF);
        EXPECT_EQ(static_cast<int>(gotF.ec), static_cast<int>(wantF.ec)) << "'" << text << "'";
        if (!std::isnan(expectedF)) {
            EXPECT_EQ(actualF, expectedF) << "'" << text << "' as float";
        }
    }
}

TEST(FloatCharsTest, ShortestTextAgreesWithTheStandardLibrary) {
    // The shorter notation wins: 100000 becomes "1e+05", while 750 stays as it is. Negative zero
    // keeps its sign.
    const std::vector<float> values = {
        0.0f,
        -0.0f,
        1.0f,
        750.0f,
        12.5f,
        -3.0f,
        0.1f,
        1.0f / 3.0f,
        999.9f,
        100000.0f,
        1234567.0f,
        1e7f,
        1.5e10f,
        -5e6f,
        0.001f,
        1e-5f,
        0.000123f,
        3.4028235e38f,
        std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
    };
    for (float value : values) {
        char want[64];
        char got[64];
        const auto w = std::to_chars(want, want + sizeof want, value);
        const auto g = engine::FloatToCharsByC(got, got + sizeof got, value);
        ASSERT_EQ(static_cast<int>(g.ec), 0);
        // Neither result is read as a C string, as to_chars writes no closing zero; the returned
        // pointer marks the end.
        EXPECT_EQ(std::string(got, g.ptr), std::string(want, w.ptr)) << value;
    }
    // "12.5" needs four characters, one more than fits.
    char small[3];
    EXPECT_EQ(engine::FloatToCharsByC(small, small + sizeof small, 12.5f).ec,
              std::errc::value_too_large);
}

}  // namespace
