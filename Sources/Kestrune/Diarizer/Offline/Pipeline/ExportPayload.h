#pragma once

#include "Kestrune/Diarizer/Offline/Core/TimedEmbedding.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

namespace kestrune {

// One element of the embedding export file: a window-speaker embedding with
// its timing and the global speaker it was assigned to (-1 for none).
struct ExportPayload {
    std::int64_t chunkIndex = 0;
    std::int64_t speakerIndex = 0;
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;
    double startTime = 0;
    double endTime = 0;
    std::vector<float> embedding256;
    std::vector<double> rho128;
    std::int64_t cluster = -1;

    friend bool operator==(const ExportPayload&, const ExportPayload&) = default;

    // The nine keys in field order; embedding values in their shortest
    // 32-bit form. Throws OfflineDiarizationError(exportFailed) for a value
    // that is not finite.
    nlohmann::ordered_json toJson() const;
    // Reads all nine keys; throws nlohmann::json::exception when one is
    // missing or has another type.
    static ExportPayload fromJson(const nlohmann::json& object);

    // Writes one record per embedding, in order, as a compact JSON array:
    // `cluster` is assignments[i], or -1 past the end of the assignments.
    // The whole document is encoded first and written to a file beside
    // `path`, then renamed over it, so a failure leaves any earlier file as
    // it was and no partial one. Logs "Exported N embeddings to <path>".
    // Throws the encoding error or std::filesystem::filesystem_error.
    static void exportEmbeddings(const std::vector<TimedEmbedding>& embeddings,
                                 const std::vector<std::int64_t>& assignments,
                                 const std::filesystem::path& path, const AppLogger& logger);
};

} // namespace kestrune
