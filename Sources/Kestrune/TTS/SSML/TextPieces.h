/*
 * Splits text at a separator into views of the caller's buffer, which must outlive them.
 */
#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

namespace kestrune {

// The non-empty pieces of `text` between occurrences of `separator`.
inline std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further separator, find returns npos and min turns it into the text's end, so
        // the last piece is kept and the loop then stops.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) {
            pieces.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

} // namespace kestrune
