#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How messages print array shapes.
namespace kestrune::ShapeText {

// "[1, 188, 1024]".
std::string bracketed(const std::vector<std::int64_t>& shape);
// "1x640x1".
std::string dimensions(const std::vector<std::int64_t>& shape);
// "1×1×160000".
std::string multiplied(const std::vector<std::int64_t>& shape);

} // namespace kestrune::ShapeText
