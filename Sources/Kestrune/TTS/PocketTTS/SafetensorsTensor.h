#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kestrune {

// One tensor named in the header of a safetensors file.
struct SafetensorsTensor {
    // As written in the header ("F32", "I64", ...).
    std::string dtype;
    std::vector<std::int64_t> shape;
    // Position of the tensor's first byte in the file.
    std::int64_t byteOffset = 0;
    std::int64_t byteCount = 0;

    friend bool operator==(const SafetensorsTensor&, const SafetensorsTensor&) = default;
};

// The tensors of a file by name.
using SafetensorsTensors = std::map<std::string, SafetensorsTensor>;

} // namespace kestrune
