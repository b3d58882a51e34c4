/*
 * Reads, writes and checks the LS-EEND configuration. One table of integer fields drives all
 * three, so a field added there is parsed, written and validated together. fromJson accepts
 * snake_case and camelCase keys and reports bad text as std::invalid_argument, but leaves ranges
 * to validate, which throws LSEENDError.
 */
#include "LSEENDMetadata.h"

#include "Kestrune/Shared/JsonFields.h"
#include "LSEENDError.h"

#include <array>
#include <cctype>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>

namespace kestrune {

namespace {

using IntegerField = std::int64_t LSEENDMetadata::*;

// The integer fields in field order, frameDurationSeconds sitting second.
constexpr std::array<std::pair<const char*, IntegerField>, 15> integerFields{{
    {"chunkSize", &LSEENDMetadata::chunkSize},
    {"maxSpeakers", &LSEENDMetadata::maxSpeakers},
    {"sampleRate", &LSEENDMetadata::sampleRate},
    {"maxNspks", &LSEENDMetadata::maxNspks},
    {"hopLength", &LSEENDMetadata::hopLength},
    {"winLength", &LSEENDMetadata::winLength},
    {"nMels", &LSEENDMetadata::nMels},
    {"contextSize", &LSEENDMetadata::contextSize},
    {"subsampling", &LSEENDMetadata::subsampling},
    {"convDelay", &LSEENDMetadata::convDelay},
    {"nUnits", &LSEENDMetadata::nUnits},
    {"nHeads", &LSEENDMetadata::nHeads},
    {"encNLayers", &LSEENDMetadata::encNLayers},
    {"decNLayers", &LSEENDMetadata::decNLayers},
    {"convKernelSize", &LSEENDMetadata::convKernelSize},
}};

} // namespace

// Smallest power of two that holds the window: winLength 200 gives 256, and 256 stays 256.
std::int64_t LSEENDMetadata::nFFT() const {
    std::int64_t size = 1;
    while (size < winLength) {
        size *= 2;
    }
    return size;
}

// Turns "hop_length" into "hopLength" and keeps outer underscores, so "_enc_n_layers_" becomes
// "_encNLayers_". Keys without an underscore, or with nothing else, come back unchanged, which
// lets camelCase input pass through.
std::string LSEENDMetadata::camelCaseKey(std::string_view key) {
    const std::size_t first = key.find_first_not_of('_');
    if (first == std::string_view::npos || key.find('_') == std::string_view::npos) {
        return std::string(key);
    }
    const std::size_t last = key.find_last_not_of('_');
    std::string result(key.substr(0, first));
    bool firstWord = true;
    std::size_t position = first;
    while (position <= last) {
        std::size_t end = key.find('_', position);
        if (end == std::string_view::npos || end > last) {
            end = last + 1;
        }
        // The word is empty between doubled underscores and adds nothing, so "a__b" gives "aB".
        const std::string_view word = key.substr(position, end - position);
        for (std::size_t i = 0; i < word.size(); ++i) {
            // The cast matters because toupper and tolower are undefined for negative char values.
            const auto letter = static_cast<unsigned char>(word[i]);
            if (firstWord) {
                result += word[i];
            } else {
                result += static_cast<char>(i == 0 ? std::toupper(letter) : std::tolower(letter));
            }
        }
        if (!word.empty()) {
            firstWord = false;
        }
        position = end + 1;
    }
    result += key.substr(last + 1);
    return result;
}

LSEENDMetadata LSEENDMetadata::fromJson(std::string_view text) {
    // A container past the limit is dropped as it is read (nlohmann reads on
    // without recursing), and the text is then refused whole.
    bool tooDeep = false;
    const nlohmann::json::parser_callback_t limitNesting =
        [&tooDeep](int depth, nlohmann::json::parse_event_t event, const nlohmann::json&) {
            const bool opensContainer = event == nlohmann::json::parse_event_t::object_start ||
                                        event == nlohmann::json::parse_event_t::array_start;
            // The outermost container arrives at depth 0, so exactly maximumNesting levels are
            // accepted.
            if (opensContainer && depth >= maximumNesting) {
                tooDeep = true;
                return false;
            }
            return true;
        };
    nlohmann::json document = nlohmann::json::parse(text, limitNesting, false);
    // Tested before the document itself: dropping a nested container can still leave a valid
    // object, and this flag is then the only sign that something was removed.
    if (tooDeep) {
        throw std::invalid_argument("LS-EEND configuration nests deeper than " +
                                    std::to_string(maximumNesting) + " levels");
    }
    if (document.is_discarded() || !document.is_object()) {
        throw std::invalid_argument("LS-EEND configuration is not a JSON object");
    }
    // Moved, not copied: a copy of a nested value copies it level by level.
    nlohmann::json fields = nlohmann::json::object();
    // Keys come in sorted order and capitals sort before the underscore, so if both "hopLength"
    // and "hop_length" are present, the latter is written last and wins.
    for (auto entry = document.begin(); entry != document.end(); ++entry) {
        fields[camelCaseKey(entry.key())] = std::move(entry.value());
    }
    LSEENDMetadata metadata;
    try {
        for (const auto& [name, field] : integerFields) {
            metadata.*field = JsonFields::requiredInteger(fields, name);
        }
        metadata.frameDurationSeconds = JsonFields::requiredFloat(fields, "frameDurationSeconds");
    } catch (const nlohmann::json::exception& error) {
        throw std::invalid_argument(std::string("LS-EEND configuration: ") + error.what());
    }
    return metadata;
}

std::string LSEENDMetadata::toJson() const {
    nlohmann::ordered_json document;
    document["chunkSize"] = chunkSize;
    document["frameDurationSeconds"] = JsonFields::floatNumber(frameDurationSeconds);
    // Starts at 1 because chunkSize was written by hand above, to let frameDurationSeconds take
    // second place in the ordered output.
    for (std::size_t i = 1; i < integerFields.size(); ++i) {
        document[integerFields[i].first] = this->*integerFields[i].second;
    }
    return document.dump();
}

void LSEENDMetadata::validate() const {
    for (const auto& [name, field] : integerFields) {
        const std::string_view fieldName = name;
        // Context and delay may be absent, hence 0. The others need at least 1; hopLength and
        // nMels, for instance, are divisors in the feature provider.
        const std::int64_t lowest = fieldName == "contextSize" || fieldName == "convDelay" ? 0 : 1;
        if (this->*field < lowest) {
            throw LSEENDError::initializationFailed(
                "Invalid LS-EEND configuration: " + std::string(name) + " is " +
                std::to_string(this->*field));
        }
    }
    // Comes after the loop, when nUnits and nHeads are both known to be at least 1.
    if (headDim() < 1) {
        throw LSEENDError::initializationFailed(
            "Invalid LS-EEND configuration: nUnits is smaller than nHeads");
    }
}

} // namespace kestrune
