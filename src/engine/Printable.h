#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Text from outside (a script, a command line, a data file, a save) made safe to echo in a
// message: control characters, invalid UTF-8 and invisible format characters become \xNN or
// \u{NNNN}, and text longer than maxBytes is cut with a note of its full size, so that junk
// cannot garble a terminal and a huge name cannot flood it.
std::string Printable(std::string_view text, size_t maxBytes = 80);

}  // namespace engine
