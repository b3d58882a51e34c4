/*
 * Prints shapes for messages by joining the extents with a separator that each public function
 * chooses.
 */
#include "ShapeText.h"

namespace kestrune::ShapeText {
namespace {

std::string joined(const std::vector<std::int64_t>& shape, const char* separator) {
    std::string text;
    for (std::size_t index = 0; index < shape.size(); ++index) {
        // The separator goes before every extent but the first, so an empty shape gives empty
        // text, and bracketed gives "[]".
        if (index > 0) {
            text += separator;
        }
        text += std::to_string(shape[index]);
    }
    return text;
}

} // namespace

std::string bracketed(const std::vector<std::int64_t>& shape) {
    return "[" + joined(shape, ", ") + "]";
}

std::string dimensions(const std::vector<std::int64_t>& shape) {
    return joined(shape, "x");
}

std::string multiplied(const std::vector<std::int64_t>& shape) {
    return joined(shape, "×");
}

} // namespace kestrune::ShapeText
