#pragma once

#include <charconv>

namespace engine {

// std::from_chars and std::to_chars (shortest form) for floating point, where the standard
// library lacks them (the libc++ of the browser build). They keep the standard's rules: no
// leading white space or '+', no "0x", the value untouched unless the text holds one in range.
std::from_chars_result FloatFromChars(const char* first, const char* last, double& value);
std::from_chars_result FloatFromChars(const char* first, const char* last, float& value);
// The shortest text that reads back as the same value, fixed or scientific, whichever is
// shorter (fixed on a tie).
std::to_chars_result FloatToChars(char* first, char* last, float value);

// The versions made from the C library that the ones above fall back on; the tests hold them
// to the standard library's where it has its own.
std::from_chars_result FloatFromCharsByC(const char* first, const char* last, double& value);
std::from_chars_result FloatFromCharsByC(const char* first, const char* last, float& value);
std::to_chars_result FloatToCharsByC(char* first, char* last, float value);

}  // namespace engine
