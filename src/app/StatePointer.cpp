/*
 * Resolves a JSON pointer by walking down from the root of the state one token at a time,
 * returning a pointer into that state rather than a copy. Find checks the syntax first, because
 * the token reader trusts it. Each token then picks an object member by key or a list element by
 * index, and the first that picks nothing ends the walk with nullptr.
 */
#include "app/StatePointer.h"

#include <charconv>
#include <string>

namespace app {

namespace {
// The next token of a valid pointer, unescaped; `at` moves past it.
std::string NextToken(std::string_view pointer, size_t& at) {
    std::string token;
    ++at;  // the '/'
    while (at < pointer.size() && pointer[at] != '/') {
        if (pointer[at] == '~') {
            // Reading at + 1 relies on IsValid, which guarantees a 0 or 1 after each "~". Decoding
            // in one pass turns "~01" into "~1", not "/".
            token += pointer[at + 1] == '0' ? '~' : '/';
            at += 2;
        } else {
            token += pointer[at++];
        }
    }
    return token;
}

// A list index as the pointer syntax writes it: digits without a leading zero.
bool ToIndex(const std::string& token, size_t& index) {
    if (token.empty() || (token.size() > 1 && token[0] == '0')) {
        return false;
    }
    for (char c : token) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    // A digit string too large for size_t sets ec, so it is refused rather than wrapped to a small
    // index.
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), index);
    return ec == std::errc() && end == token.data() + token.size();
}
}  // namespace

bool StatePointer::IsValid(std::string_view pointer) {
    if (!pointer.empty() && pointer[0] != '/') {
        return false;
    }
    for (size_t i = 0; i < pointer.size(); ++i) {
        if (pointer[i] == '~' &&
            (i + 1 >= pointer.size() || (pointer[i + 1] != '0' && pointer[i + 1] != '1'))) {
            return false;
        }
    }
    return true;
}

const nlohmann::json* StatePointer::Find(const nlohmann::json& state, std::string_view pointer) {
    if (!IsValid(pointer)) {
        return nullptr;
    }
    const nlohmann::json* at = &state;
    size_t pos = 0;
    // An empty pointer skips the loop and names the whole state.
    while (pos < pointer.size()) {
        const std::string token = NextToken(pointer, pos);
        if (at->is_object()) {
            auto it = at->find(token);
            if (it == at->end()) {
                return nullptr;
            }
            at = &*it;
        } else if (at->is_array()) {
            size_t index = 0;
            if (!ToIndex(token, index) || index >= at->size()) {
                return nullptr;
            }
            at = &(*at)[index];
        } else {
            // A number, string, boolean or null has no children, so a leftover token names
            // nothing.
            return nullptr;
        }
    }
    return at;
}

}  // namespace app
