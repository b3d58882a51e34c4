#include "JsonText.h"

#include <nlohmann/json.hpp>
#include <string>

namespace kestrune::JsonText {

nlohmann::json parse(std::string_view text) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::out_of_range& error) {
        // nlohmann's text is "[json.exception.out_of_range.406] number
        // overflow parsing '1e400'"; the parse error keeps what follows the
        // tag.
        const std::string what = error.what();
        const std::size_t tagEnd = what.find("] ");
        throw nlohmann::json::parse_error::create(
            error.id, 0, tagEnd == std::string::npos ? what : what.substr(tagEnd + 2), nullptr);
    }
}

} // namespace kestrune::JsonText
