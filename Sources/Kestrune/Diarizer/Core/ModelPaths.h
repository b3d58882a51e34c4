#pragma once

#include <filesystem>

namespace kestrune {

// Where the online diarizer's two model folders are.
struct ModelPaths {
    std::filesystem::path segmentationPath;
    std::filesystem::path embeddingPath;

    friend bool operator==(const ModelPaths&, const ModelPaths&) = default;
};

} // namespace kestrune
