/*
 * Converts between the text of a "tts.json" and the four integers of a configuration. Reading goes
 * through two helpers, one that finds a section and one that range-checks a number inside it, and
 * what they reject reaches the caller as std::runtime_error.
 */
#include "Supertonic3Config.h"

#include "Kestrune/Shared/JsonFields.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace kestrune {

namespace {

// The reference points into `parent`, so the parsed document must outlive it. A missing key throws
// a nlohmann exception from at(), which decode() converts.
const nlohmann::json& configSection(const nlohmann::json& parent, const char* key) {
    const nlohmann::json& object = parent.at(key);
    if (!object.is_object()) {
        throw std::runtime_error(std::string("'") + key + "' is not an object");
    }
    return object;
}

int requiredPositiveInt(const nlohmann::json& object, const char* key) {
    const std::int64_t value = JsonFields::requiredInteger(object, key);
    // Compared in 64 bits before the cast, so 2147483648 is refused instead of turning negative.
    if (value < 1 || value > std::numeric_limits<int>::max()) {
        throw std::runtime_error(std::string("'") + key + "' is " + std::to_string(value) +
                                 ", not a whole number from 1 to 2147483647");
    }
    return static_cast<int>(value);
}

} // namespace

Supertonic3Config Supertonic3Config::decode(std::string_view json) {
    try {
        const nlohmann::json document = nlohmann::json::parse(json);
        if (!document.is_object()) {
            throw std::runtime_error("the top level is not an object");
        }
        const nlohmann::json& ae = configSection(document, "ae");
        const nlohmann::json& ttl = configSection(document, "ttl");
        return {
            {requiredPositiveInt(ae, "sample_rate"), requiredPositiveInt(ae, "base_chunk_size")},
            {requiredPositiveInt(ttl, "chunk_compress_factor"),
             requiredPositiveInt(ttl, "latent_dim")}};
    } catch (const nlohmann::json::exception& error) {
        // nlohmann's exceptions do not derive from std::runtime_error, so they are rethrown as
        // one; the errors thrown directly above pass this handler unchanged.
        throw std::runtime_error(error.what());
    }
}

std::string Supertonic3Config::encoded() const {
    const nlohmann::json document = {
        {"ae", {{"sample_rate", ae.sampleRate}, {"base_chunk_size", ae.baseChunkSize}}},
        {"ttl",
         {{"chunk_compress_factor", ttl.chunkCompressFactor}, {"latent_dim", ttl.latentDim}}}};
    return document.dump();
}

} // namespace kestrune
