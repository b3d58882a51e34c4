/*
 * Percent-encodes a repository path byte by byte, so multi-byte UTF-8 characters become several
 * escapes: "é" turns into "%C3%A9".
 */
#include "HubPath.h"

#include <cctype>
#include <cstdio>

namespace kestrune::HubPath {

std::string escaped(std::string_view path) {
    static constexpr std::string_view allowed = "-._~!$&'()*+,;=:@/";
    std::string encoded;
    for (const char character : path) {
        const auto byte = static_cast<unsigned char>(character);
        // "%" is not in the allowed set, so "%2F" becomes "%252F".
        if ((byte < 0x80 && std::isalnum(byte)) ||
            allowed.find(character) != std::string_view::npos) {
            encoded += character;
        } else {
            // Room for "%", two digits and the terminator.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            encoded += escape;
        }
    }
    return encoded;
}

} // namespace kestrune::HubPath
