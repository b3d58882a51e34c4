#pragma once

#include <bit>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kestrune::test {

inline void appendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint64_t value, int size) {
    for (int index = 0; index < size; ++index) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
    }
}

inline std::vector<std::uint8_t> floatBytes(const std::vector<float>& values) {
    std::vector<std::uint8_t> bytes;
    for (const float value : values) {
        appendLittleEndian(bytes, std::bit_cast<std::uint32_t>(value), 4);
    }
    return bytes;
}

inline std::vector<std::uint8_t> int64Bytes(std::int64_t value) {
    std::vector<std::uint8_t> bytes;
    appendLittleEndian(bytes, static_cast<std::uint64_t>(value), 8);
    return bytes;
}

// A safetensors file: the header length, the header text as given, then
// the data.
inline std::vector<std::uint8_t> safetensorsFile(const std::string& header,
                                                 const std::vector<std::uint8_t>& data = {}) {
    std::vector<std::uint8_t> bytes;
    appendLittleEndian(bytes, header.size(), 8);
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

struct TensorSpec {
    std::string name;
    std::string dtype;
    std::vector<std::int64_t> shape;
    std::vector<std::uint8_t> data;
};

// A safetensors file holding the tensors one after the other, each with
// the data_offsets of where its bytes lie.
inline std::vector<std::uint8_t> safetensorsFile(const std::vector<TensorSpec>& tensors) {
    nlohmann::ordered_json header = nlohmann::ordered_json::object();
    header["__metadata__"] = {{"format", "pt"}};
    std::vector<std::uint8_t> data;
    for (const TensorSpec& tensor : tensors) {
        header[tensor.name] = {{"dtype", tensor.dtype},
                               {"shape", tensor.shape},
                               {"data_offsets", {data.size(), data.size() + tensor.data.size()}}};
        data.insert(data.end(), tensor.data.begin(), tensor.data.end());
    }
    return safetensorsFile(header.dump(), data);
}

// The cache of `layer` for S positions: value v of the layer is
// layer × 1,000,000 + v.
inline std::vector<float> layerCacheValues(std::int64_t layer, std::int64_t positions) {
    std::vector<float> values(static_cast<std::size_t>(2 * positions * 16 * 64));
    for (std::size_t index = 0; index < values.size(); ++index) {
        values[index] = static_cast<float>(layer * 1000000 + static_cast<std::int64_t>(index));
    }
    return values;
}

inline std::string layerName(std::int64_t layer, const std::string& suffix) {
    return "transformer.layers." + std::to_string(layer) + ".self_attn/" + suffix;
}

// The cache and offset tensors of a well-formed voice layer; the offset is
// positions + layer.
inline std::vector<TensorSpec> voiceLayer(std::int64_t layer, std::int64_t positions) {
    return {{layerName(layer, "cache"),
             "F32",
             {2, 1, positions, 16, 64},
             floatBytes(layerCacheValues(layer, positions))},
            {layerName(layer, "offset"), "I64", {1}, int64Bytes(positions + layer)}};
}

inline std::vector<TensorSpec> voiceLayers(const std::vector<std::int64_t>& layers,
                                           std::int64_t positions) {
    std::vector<TensorSpec> tensors;
    for (const std::int64_t layer : layers) {
        for (TensorSpec& tensor : voiceLayer(layer, positions)) {
            tensors.push_back(std::move(tensor));
        }
    }
    return tensors;
}

} // namespace kestrune::test
