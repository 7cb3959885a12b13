/*
 * Converts floating-point numbers to and from text without regard to the locale API, choosing at
 * compile time between the standard library's charconv functions and a fallback made from strtof,
 * strtod and snprintf. The FloatFromChars and FloatToChars functions go whichever way the macro
 * picks, while the ByC ones take the fallback in every build. Parsing vets the start of the text
 * before the C library sees it, and formatting searches for the shortest digits, then lays them
 * out in two notations and keeps the shorter. No state is shared between calls.
 */
#include "engine/FloatChars.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// libstdc++ has them since GCC 11; the libc++ of Emscripten 3.1.6 has neither.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define TOYFRONT_STD_FLOAT_CHARS 1
#else
#define TOYFRONT_STD_FLOAT_CHARS 0
#endif

namespace engine {

namespace {
template <typename T>
std::from_chars_result ParseByC(const char* first, const char* last, T& value) {
    {
        // strtod takes more than from_chars does: white space, a '+', hexadecimal.
        const char* p = first;
        // Steps over one minus sign only to look at what follows; the sign stays in the text that
        // is converted.
        if (p != last && *p == '-') {
            ++p;
        }
        const bool digitOrPoint = p != last && ((*p >= '0' && *p <= '9') || *p == '.');
        const bool word = p != last && (*p == 'i' || *p == 'I' || *p == 'n' || *p == 'N');
        const bool hex = last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
        // Letters i and n let "inf" and "nan" through; white space, '+' and an empty range end
        // here.
        if (!digitOrPoint && !word) {
            return {first, std::errc::invalid_argument};
        }
        // "0x1A" reads as the 0 before the x.
        const std::string text(first, hex ? p + 1 : last);
        char* end = nullptr;
        errno = 0;
        // A float goes through strtof, since rounding to double first and then to float can give a
        // different last bit.
        const T parsed = sizeof(T) == sizeof(float)
                             ? static_cast<T>(std::strtof(text.c_str(), &end))
                             : static_cast<T>(std::strtod(text.c_str(), &end));
        // The C functions need a terminated string, so they read a copy; the distance consumed
        // there is carried back to the caller's range.
        const char* stop = first + (end - text.c_str());
        // Reached by text that passed the first check but holds no number, such as "." or "-inch".
        if (stop == first) {
            return {first, std::errc::invalid_argument};
        }
        // ERANGE may also be set for a subnormal result, which is still usable, so only overflow
        // to infinity or underflow to zero is refused.
        if (errno == ERANGE && (std::isinf(parsed) || parsed == 0)) {
            return {stop, std::errc::result_out_of_range};
        }
        value = parsed;
        return {stop, std::errc()};
    }
}
}  // namespace

std::from_chars_result FloatFromChars(const char* first, const char* last, double& value) {
#if TOYFRONT_STD_FLOAT_CHARS
    return std::from_chars(first, last, value);
#else
    return ParseByC(first, last, value);
#endif
}

std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
#if TOYFRONT_STD_FLOAT_CHARS
    return std::from_chars(first, last, value);
#else
    return ParseByC(first, last, value);
#endif
}

std::to_chars_result FloatToChars(char* first, char* last, float value) {
#if TOYFRONT_STD_FLOAT_CHARS
    return std::to_chars(first, last, value);
#else
    return FloatToCharsByC(first, last, value);
#endif
}

std::from_chars_result FloatFromCharsByC(const char* first, const char* last, double& value) {
    return ParseByC(first, last, value);
}

std::from_chars_result FloatFromCharsByC(const char* first, const char* last, float& value) {
    return ParseByC(first, last, value);
}

std::to_chars_result FloatToCharsByC(char* first, char* last, float value) {
    {
        std::string text;
        // NaN equals nothing, itself included, so the search below could never match it.
        if (std::isnan(value)) {
            text = std::signbit(value) ? "-nan" : "nan";
        } else if (std::isinf(value)) {
            text = value < 0 ? "-inf" : "inf";
        } else if (value == 0) {
            // Negative zero compares equal to 0, so only the sign bit tells them apart.
            text = std::signbit(value) ? "-0" : "0";
        } else {
            // The fewest significant digits that read back as the value.
            char sci[32];
            // Nine significant digits identify any float, so the loop ends with a match at the
            // latest there; 0.1f already matches at one digit, as "1e-01".
            for (int digits = 1; digits <= 9; ++digits) {
                std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
                if (std::strtof(sci, nullptr) == value) {
                    break;
                }
            }
            // sci: [-]d[.ddd]e(+|-)XX
            std::string s(sci);
            const bool negative = s[0] == '-';
            const size_t e = s.find('e');
            std::string mantissa = s.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
            const int exponent = std::atoi(s.c_str() + e + 1);
            std::string digitsOnly;
            for (char c : mantissa) {
                if (c != '.') {
                    digitsOnly += c;
                }
            }
            std::string fixed;
            const int count = static_cast<int>(digitsOnly.size());
            if (exponent >= 0) {
                // Whole numbers are padded with zeros: 1500 has digits "15" and exponent 3, so two
                // zeros follow.
                if (exponent + 1 >= count) {
                    fixed =
                        digitsOnly + std::string(static_cast<size_t>(exponent + 1 - count), '0');
                } else {
                    // The point falls inside the digits: 12.5 has "125" and exponent 1, giving
                    // "12" and "5".
                    fixed = digitsOnly.substr(0, static_cast<size_t>(exponent + 1)) + "." +
                            digitsOnly.substr(static_cast<size_t>(exponent + 1));
                }
            } else {
                // 0.0025 has "25" and exponent -3, so two zeros go after the point.
                fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digitsOnly;
            }
            const std::string scientific = s.substr(negative ? 1 : 0);
            // 100000 becomes "1e+05", five characters against six; 0.001 ties at five and stays
            // fixed.
            text = (negative ? "-" : "") + (fixed.size() <= scientific.size() ? fixed : scientific);
        }
        // Nothing is written when the text does not fit.
        if (static_cast<size_t>(last - first) < text.size()) {
            return {last, std::errc::value_too_large};
        }
        // No terminating null is added; the returned pointer marks the end.
        std::memcpy(first, text.data(), text.size());
        return {first + text.size(), std::errc()};
    }
}

}  // namespace engine
