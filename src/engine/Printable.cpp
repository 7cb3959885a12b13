/*
 * Turns arbitrary bytes into text that can be echoed, walking the input from left to right one
 * character at a time. Each step builds a complete piece, either the character itself or its
 * escape, and appends it only if it still fits. The byte limit therefore never splits a UTF-8
 * sequence or an escape.
 */
#include "engine/Printable.h"

#include <cstdint>
#include <cstdio>

namespace engine {

namespace {

// Length of the UTF-8 sequence at text[at] and its code point, or 0 when it is not valid
// (overlong forms, surrogates and values past U+10FFFF included).
size_t DecodeUtf8(std::string_view text, size_t at, char32_t& cp) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    char32_t min = 0;
    // Leads start at 0xc2 because 0x80 to 0xbf are continuation bytes and 0xc0 and 0xc1 could only
    // begin overlong forms.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        cp = lead & 0x1f;
        min = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        cp = lead & 0x0f;
        min = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        cp = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which reads length - 1 bytes past the lead.
    if (at + length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (byte(at + i) & 0x3f);
    }
    // The bytes e0 80 80 decode to 0, below the three-byte minimum of 0x800, and are refused here
    // as overlong.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
        return 0;
    }
    return length;
}

// Code points that print nothing or reorder what follows: C1 controls, zero-width and
// direction marks, line separators, the byte-order mark.
bool Invisible(char32_t cp) {
    return (cp >= 0x80 && cp <= 0x9f) || (cp >= 0x200b && cp <= 0x200f) ||
           (cp >= 0x2028 && cp <= 0x202e) || (cp >= 0x2060 && cp <= 0x206f) || cp == 0xfeff;
}

}  // namespace

std::string Printable(std::string_view text, size_t maxBytes) {
    std::string out;
    out.reserve(text.size() < maxBytes ? text.size() : maxBytes);
    size_t at = 0;
    char buffer[16];
    while (at < text.size()) {
        std::string piece;
        const unsigned char c = static_cast<unsigned char>(text[at]);
        size_t length = 1;
        char32_t cp = 0;
        if (c >= 0x20 && c < 0x7f) {
            piece.assign(1, static_cast<char>(c));
        } else if (c == '\t' || c == '\n' || c == '\r') {
            piece = c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
        } else if (c >= 0x80 && (length = DecodeUtf8(text, at, cp)) > 0) {
            if (Invisible(cp)) {
                std::snprintf(buffer, sizeof buffer, "\\u{%04x}", static_cast<unsigned>(cp));
                piece = buffer;
            } else {
                piece.assign(text.substr(at, length));
            }
        } else {
            // A failed decode left length at 0; without this reset the loop would never advance.
            // Only the one bad byte is escaped, and decoding resumes at the next.
            length = 1;
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            piece = buffer;
        }
        // The limit counts escaped bytes, and the note comes on top of it: "abc" plus a newline
        // with maxBytes 4 gives "abc... (4 bytes)".
        if (out.size() + piece.size() > maxBytes) {
            return out + "... (" + std::to_string(text.size()) + " bytes)";
        }
        out += piece;
        at += length;
    }
    return out;
}

}  // namespace engine
