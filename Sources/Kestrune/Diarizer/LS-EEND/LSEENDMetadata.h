#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrune {

// The LS-EEND model's own configuration, stored as JSON text under "config"
// in the model's creator metadata, and the sizes derived from it.
struct LSEENDMetadata {
    // Output frames per model step.
    std::int64_t chunkSize = 0;
    // Seconds of audio per output frame.
    float frameDurationSeconds = 0;
    // Speaker columns of the probability output.
    std::int64_t maxSpeakers = 0;
    std::int64_t sampleRate = 0;
    // Speaker slots of the decoder state.
    std::int64_t maxNspks = 0;
    std::int64_t hopLength = 0;
    std::int64_t winLength = 0;
    std::int64_t nMels = 0;
    // Feature frames of left context around a chunk.
    std::int64_t contextSize = 0;
    // Feature frames per output frame.
    std::int64_t subsampling = 0;
    // Output frames of delay: the first convDelay frames of a stream are warm-up.
    std::int64_t convDelay = 0;
    std::int64_t nUnits = 0;
    std::int64_t nHeads = 0;
    std::int64_t encNLayers = 0;
    std::int64_t decNLayers = 0;
    std::int64_t convKernelSize = 0;

    // Feature frames in one model input.
    std::int64_t melFrames() const { return (chunkSize - 1) * subsampling + 2 * contextSize + 1; }
    // The smallest power of two not below winLength.
    std::int64_t nFFT() const;
    std::int64_t headDim() const { return nHeads == 0 ? 0 : nUnits / nHeads; }

    // The most arrays and objects the JSON text may hold one inside another,
    // the top-level object included.
    static constexpr int maximumNesting = 256;

    // Reads the JSON text; keys may be the field names or their snake-case
    // forms (enc_n_layers, max_nspks). Throws std::invalid_argument naming
    // the problem when the text is not a JSON object or nests deeper than
    // maximumNesting, a field is missing or an integer field holds anything
    // but a whole number.
    static LSEENDMetadata fromJson(std::string_view text);
    // The sixteen fields under their field names, in field order.
    std::string toJson() const;

    // Throws LSEENDError::initializationFailed when a size the model arrays
    // are made from is below 1, or contextSize or convDelay is negative.
    void validate() const;

    // "enc_n_layers" → "encNLayers"; leading and trailing underscores stay.
    static std::string camelCaseKey(std::string_view key);

    friend bool operator==(const LSEENDMetadata&, const LSEENDMetadata&) = default;
};

} // namespace kestrune
