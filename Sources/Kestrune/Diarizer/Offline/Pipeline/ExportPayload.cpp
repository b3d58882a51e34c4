/*
 * Converts embedding records to and from JSON and writes a whole set of them as one array file.
 * exportEmbeddings pairs each embedding with its cluster, serializes everything in memory through
 * toJson, and only then touches the disk. The text goes to a temporary file that is renamed over
 * the target, so a failure up to that point leaves an existing export as it was.
 */
#include "ExportPayload.h"

#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizationError.h"
#include "Kestrune/Shared/Text/FloatText.h"
#include "Kestrune/Shared/Uuid.h"

#include <cerrno>
#include <cmath>
#include <fstream>
#include <system_error>

namespace kestrune {
namespace {

// JSON has no NaN or infinity, and nlohmann::json would write null instead, which fromJson could
// not read back as a number. The key goes into the error text to show which field was at fault.
void requireFinite(double value, const char* key) {
    if (!std::isfinite(value)) {
        throw OfflineDiarizationError::exportFailed(std::string("non-finite value in ") + key);
    }
}

} // namespace

nlohmann::ordered_json ExportPayload::toJson() const {
    requireFinite(startTime, "startTime");
    requireFinite(endTime, "endTime");
    nlohmann::ordered_json embedding = nlohmann::ordered_json::array();
    for (const float value : embedding256) {
        requireFinite(value, "embedding256");
        embedding.push_back(FloatText::asJsonNumber(value));
    }
    nlohmann::ordered_json rho = nlohmann::ordered_json::array();
    for (const double value : rho128) {
        requireFinite(value, "rho128");
        rho.push_back(value);
    }
    // ordered_json keeps insertion order, so these assignments fix the key order in the file. The
    // names must match those read in fromJson.
    nlohmann::ordered_json object;
    object["chunkIndex"] = chunkIndex;
    object["speakerIndex"] = speakerIndex;
    object["startFrame"] = startFrame;
    object["endFrame"] = endFrame;
    object["startTime"] = startTime;
    object["endTime"] = endTime;
    object["embedding256"] = std::move(embedding);
    object["rho128"] = std::move(rho);
    object["cluster"] = cluster;
    return object;
}

// Every key is required: at() throws when one is missing and get() when its type does not fit.
// Additional keys are ignored, and the arrays are taken at whatever length they have.
ExportPayload ExportPayload::fromJson(const nlohmann::json& object) {
    ExportPayload payload;
    payload.chunkIndex = object.at("chunkIndex").get<std::int64_t>();
    payload.speakerIndex = object.at("speakerIndex").get<std::int64_t>();
    payload.startFrame = object.at("startFrame").get<std::int64_t>();
    payload.endFrame = object.at("endFrame").get<std::int64_t>();
    payload.startTime = object.at("startTime").get<double>();
    payload.endTime = object.at("endTime").get<double>();
    payload.embedding256 = object.at("embedding256").get<std::vector<float>>();
    payload.rho128 = object.at("rho128").get<std::vector<double>>();
    payload.cluster = object.at("cluster").get<std::int64_t>();
    return payload;
}

void ExportPayload::exportEmbeddings(const std::vector<TimedEmbedding>& embeddings,
                                     const std::vector<std::int64_t>& assignments,
                                     const std::filesystem::path& path, const AppLogger& logger) {
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < embeddings.size(); ++i) {
        const TimedEmbedding& embedding = embeddings[i];
        // Values bind by position, so their order must follow the fields of ExportPayload. An
        // embedding without an assignment gets cluster -1: with 5 embeddings and 3 assignments,
        // the last two do.
        const ExportPayload payload{embedding.chunkIndex,
                                    embedding.speakerIndex,
                                    embedding.startFrame,
                                    embedding.endFrame,
                                    embedding.startTime,
                                    embedding.endTime,
                                    embedding.embedding256,
                                    embedding.rho128,
                                    i < assignments.size() ? assignments[i] : -1};
        records.push_back(payload.toJson());
    }
    // With no embeddings this is "[]", so an empty run still produces a valid file.
    const std::string document = records.dump();

    // The suffix is appended to the target's own name, which keeps the temporary in the same
    // directory, where a rename need not cross file systems. The random part keeps concurrent
    // exports from sharing a temporary.
    std::filesystem::path temporary = path;
    temporary += ".tmp-" + Uuid::random().text();
    {
        std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
        output.write(document.data(), static_cast<std::streamsize>(document.size()));
        // Closing flushes buffered data, so a full disk may show up only here. Testing the stream
        // afterwards covers a failed open, write or close in one place.
        output.close();
        if (!output) {
            // EIO stands in when errno is zero, so the exception never carries a success code.
            const std::error_code error(errno != 0 ? errno : EIO, std::generic_category());
            // The cleanup has its own error code so that a failed removal cannot replace the error
            // being reported.
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw std::filesystem::filesystem_error("Cannot write embedding export", path, error);
        }
    }
    std::error_code renameError;
    std::filesystem::rename(temporary, path, renameError);
    if (renameError) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw std::filesystem::filesystem_error("Cannot write embedding export", path, renameError);
    }
    logger.info("Exported " + std::to_string(records.size()) + " embeddings to " + path.string());
}

} // namespace kestrune
