#pragma once

// Files of the Supertonic-3 engine written by tests: voice styles and
// character tables.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kestrune::test {

inline void writeSupertonic3TestFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// One style component whose value k (counting row-major) is
// `first` + k / 1000; `count` values, laid out in rows of `dims`' last
// extent (one row when the dims have fewer than three entries).
inline nlohmann::json supertonic3TestStyleComponent(const std::vector<int>& dims, std::size_t count,
                                                    float first) {
    const std::size_t rowLength =
        dims.size() == 3 && dims[2] > 0 ? static_cast<std::size_t>(dims[2]) : count;
    const std::size_t rowsPerBlock =
        dims.size() == 3 && dims[1] > 0 ? static_cast<std::size_t>(dims[1]) : 1;
    nlohmann::json data = nlohmann::json::array();
    for (std::size_t k = 0; k < count; ++k) {
        if (k % (rowLength * rowsPerBlock) == 0) {
            data.push_back(nlohmann::json::array());
        }
        if (k % rowLength == 0) {
            data.back().push_back(nlohmann::json::array());
        }
        data.back().back().push_back(first + static_cast<float>(k) / 1000.0F);
    }
    return {{"data", data}, {"dims", dims}, {"type", "float32"}};
}

// A voice-style file with full components of the given dims: "style_ttl"
// values start at 0, "style_dp" values at 1.
inline std::string supertonic3TestVoiceStyle(const std::vector<int>& ttlDims = {1, 50, 256},
                                             const std::vector<int>& dpDims = {1, 8, 16}) {
    const auto count = [](const std::vector<int>& dims) {
        std::size_t product = 1;
        for (const int dim : dims) {
            product *= static_cast<std::size_t>(dim);
        }
        return product;
    };
    const nlohmann::json document = {
        {"style_ttl", supertonic3TestStyleComponent(ttlDims, count(ttlDims), 0.0F)},
        {"style_dp", supertonic3TestStyleComponent(dpDims, count(dpDims), 1.0F)}};
    return document.dump();
}

} // namespace kestrune::test
