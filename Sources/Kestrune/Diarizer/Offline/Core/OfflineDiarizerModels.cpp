/*
 * Assembles the model set in one pass: three models are loaded together for all compute units, the
 * filter bank separately for the CPU, and then the psi vector is read from a JSON file under the
 * same directory. That vector is stored as base64 text of packed floats, which is decoded and
 * widened to doubles. Any missing piece throws, so a caller never receives a partly filled set.
 */
#include "OfflineDiarizerModels.h"

#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/ModelNamesDiarization.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/JsonText.h"
#include "Kestrune/Shared/Text/Base64Text.h"
#include "Kestrune/Shared/Text/FloatText.h"
#include "OfflineDiarizationError.h"

#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

namespace kestrune {
namespace {

namespace Names = ModelNames::OfflineDiarizer;

constexpr std::string_view variant = "offline";

// Looks the model up by file name but reports the short name when it is absent. The map keeps its
// entry; the caller gets a copy of the handle.
ml::MLModel takeModel(std::map<std::string, ml::MLModel>& models, std::string_view fileName,
                      std::string_view shortName) {
    const auto found = models.find(std::string(fileName));
    if (found == models.end()) {
        throw OfflineDiarizationError::modelNotLoaded(std::string(shortName));
    }
    return found->second;
}

std::string readWholeFile(const std::filesystem::path& file) {
    // Cleared so that an old error code is not mistaken for the cause of a failed open. Streams
    // need not set errno, hence the fallback to EIO below.
    errno = 0;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw std::filesystem::filesystem_error(
            "cannot open the PLDA parameters", file,
            std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
    }
    // Stream buffer iterators copy the bytes as they are, without skipping whitespace.
    std::string content{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad()) {
        throw std::filesystem::filesystem_error("cannot read the PLDA parameters", file,
                                                std::make_error_code(std::errc::io_error));
    }
    return content;
}

// The little-endian 32-bit floats of the bytes, widened; a trailing part of
// fewer than four bytes is dropped.
std::vector<double> widenedFloats(const std::vector<std::uint8_t>& bytes) {
    std::vector<double> values;
    values.reserve(bytes.size() / 4);
    // Ten bytes give two values, from offsets 0 and 4; at offset 8 fewer than four bytes remain
    // and the loop stops.
    for (std::size_t offset = 0; offset + 4 <= bytes.size(); offset += 4) {
        // Shifting makes the result independent of the host's byte order: bytes 00 00 80 3F become
        // 0x3F800000, which is 1.0. Each byte is widened to unsigned first, so the shift by 24
        // cannot reach a sign bit.
        const std::uint32_t bits =
            std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8 |
            std::uint32_t(bytes[offset + 2]) << 16 | std::uint32_t(bytes[offset + 3]) << 24;
        values.push_back(static_cast<double>(std::bit_cast<float>(bits)));
    }
    return values;
}

} // namespace

// The function-local static is built on first use, and the language makes that thread-safe.
const AppLogger& OfflineDiarizerModels::logger() {
    static const AppLogger instance("OfflineDiarizerModels");
    return instance;
}

std::filesystem::path OfflineDiarizerModels::defaultModelsDirectory() {
    return ml::MLModelConfigurationUtils::defaultModelsDirectory();
}

OfflineDiarizerModels
OfflineDiarizerModels::load(const std::optional<std::filesystem::path>& directory,
                            const std::optional<ml::MLModelConfiguration>& /*configuration*/,
                            const DownloadProgressHandler& progressHandler) {
    const std::filesystem::path dir = directory ? *directory : defaultModelsDirectory();
    logger().info("Loading offline diarization models from " + dir.string());
    const auto start = std::chrono::steady_clock::now();

    const std::vector<std::string> mainNames = {std::string(Names::segmentationFile),
                                                std::string(Names::embeddingFile),
                                                std::string(Names::pldaRhoFile)};
    // Compute units are given per call, not per model, which is why the filter bank needs a second
    // call.
    std::map<std::string, ml::MLModel> mainModels = DownloadUtils::loadModels(
        Repo::diarizer, mainNames, dir, ml::MLComputeUnits::all, variant, progressHandler);
    ml::MLModel segmentation = takeModel(mainModels, Names::segmentationFile, Names::segmentation);
    ml::MLModel embedding = takeModel(mainModels, Names::embeddingFile, Names::embedding);
    ml::MLModel pldaRho = takeModel(mainModels, Names::pldaRhoFile, Names::pldaRho);

    const std::vector<std::string> fbankNames = {std::string(Names::fbankFile)};
    std::map<std::string, ml::MLModel> fbankModels = DownloadUtils::loadModels(
        Repo::diarizer, fbankNames, dir, ml::MLComputeUnits::cpuOnly, variant, progressHandler);
    ml::MLModel fbank = takeModel(fbankModels, Names::fbankFile, Names::fbank);

    std::vector<double> psi = loadPLDAPsi(dir);

    // The span covers both model loads, including any downloading, and the psi file. A steady
    // clock keeps it right if the system time changes meanwhile.
    const double duration =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    logger().info("Offline diarization models ready (compile: " + FloatText::fixed(duration, 3) +
                  "s, computeUnits: segmentation/embedding/plda=.all, fbank=.cpuOnly)");
    // Filled by position in the header's field order, with the filter bank second although it was
    // loaded last. All four models have the same type, so a swap here would compile unnoticed.
    return OfflineDiarizerModels{std::move(segmentation), std::move(fbank), std::move(embedding),
                                 std::move(pldaRho),      std::move(psi),   duration};
}

std::vector<double> OfflineDiarizerModels::loadPLDAPsi(const std::filesystem::path& directory) {
    const std::string fileName(Names::pldaParameters);
    // Order is priority: a file directly in the directory wins over one in a subfolder.
    const std::filesystem::path candidates[] = {
        directory / fileName,
        directory / "speaker-diarization" / fileName,
        directory / "speaker-diarization-coreml" / fileName,
        directory / "speaker-diarization-offline" / fileName,
    };
    const std::filesystem::path* chosen = nullptr;
    for (const std::filesystem::path& candidate : candidates) {
        // The overload taking an error code does not throw, so a place that cannot be examined
        // counts as absent and the search goes on.
        std::error_code ignored;
        if (std::filesystem::exists(candidate, ignored)) {
            chosen = &candidate;
            break;
        }
    }
    if (chosen == nullptr) {
        throw OfflineDiarizationError::processingFailed("PLDA parameters file not found in " +
                                                        directory.string());
    }

    const nlohmann::json document = JsonText::parse(readWholeFile(*chosen));
    // Gives null for a missing key or a value that is not an object, so the lookups below can be
    // chained without exceptions. The pointers refer into document, which must outlive them.
    const auto member = [](const nlohmann::json& object, const char* key) -> const nlohmann::json* {
        if (!object.is_object()) {
            return nullptr;
        }
        const auto found = object.find(key);
        return found == object.end() ? nullptr : &*found;
    };
    const nlohmann::json* tensors = member(document, "tensors");
    const nlohmann::json* psi = tensors ? member(*tensors, "psi") : nullptr;
    const nlohmann::json* data = psi ? member(*psi, "data_base64") : nullptr;
    std::optional<std::vector<std::uint8_t>> bytes;
    // A missing key, a value that is not a string and a failed decode all leave bytes unset and
    // share the error below.
    if (data != nullptr && data->is_string()) {
        bytes = Base64Text::decodeIgnoringUnknownCharacters(data->get_ref<const std::string&>());
    }
    if (!bytes) {
        throw OfflineDiarizationError::processingFailed("Failed to decode PLDA psi parameters");
    }
    // Fewer than four bytes would yield no float at all, so this keeps the returned vector from
    // being empty.
    if (bytes->size() < 4) {
        throw OfflineDiarizationError::processingFailed("PLDA psi tensor is empty");
    }
    return widenedFloats(*bytes);
}

} // namespace kestrune
