/*
 * Answers all catalogue questions from one constant table. A variant is no more than an index into
 * that table, so the accessors read a field of its row and the text lookups turn a matching
 * position back into a variant or family. createManager() picks the engine type from the row's
 * family and, where two rows share a family, from the variant itself. Nothing here changes at run
 * time, so there is no lock.
 */
#include "StreamingModelVariant.h"

#include "Kestrune/ASR/Parakeet/Unified/StreamingUnifiedAsrManager.h"
#include "Kestrune/ASR/Parakeet/Unified/UnifiedAsrManager.h"
#include "StreamingEouAsrManager.h"
#include "StreamingNemotronAsrManager.h"

namespace kestrune {
namespace {

using Family = StreamingModelVariant::EngineFamily;

// One row of the catalogue. An end-of-utterance row fills eouChunkSize, a Nemotron row fills
// nemotronChunkSize, and the two Unified rows leave both empty.
struct Entry {
    std::string_view rawValue;
    std::string_view displayName;
    Repo repo;
    Family family;
    std::optional<StreamingChunkSize> eouChunkSize;
    std::optional<NemotronChunkSize> nemotronChunkSize;
};

// The row order must match the indexes the header gives the constants: nemotron560ms holds 5 and
// so reads the sixth row. Moving a row without its constant would still compile, but would give a
// variant another one's name, repository and engine.
constexpr std::array<Entry, 8> entries{{
    {"parakeet-eou-160ms", "Parakeet EOU 120M (160ms)", Repo::parakeetEou160, Family::parakeetEou,
     StreamingChunkSize::ms160, std::nullopt},
    {"parakeet-eou-320ms", "Parakeet EOU 120M (320ms)", Repo::parakeetEou320, Family::parakeetEou,
     StreamingChunkSize::ms320, std::nullopt},
    {"parakeet-eou-1280ms", "Parakeet EOU 120M (1280ms)", Repo::parakeetEou1280,
     Family::parakeetEou, StreamingChunkSize::ms1280, std::nullopt},
    {"nemotron-2240ms", "Nemotron 0.6B (2240ms)", Repo::nemotronStreaming2240, Family::nemotron,
     std::nullopt, NemotronChunkSize::ms2240},
    {"nemotron-1120ms", "Nemotron 0.6B (1120ms)", Repo::nemotronStreaming1120, Family::nemotron,
     std::nullopt, NemotronChunkSize::ms1120},
    {"nemotron-560ms", "Nemotron 0.6B (560ms)", Repo::nemotronStreaming560, Family::nemotron,
     std::nullopt, NemotronChunkSize::ms560},
    {"parakeet-unified-2080ms", "Parakeet Unified 0.6B (2080ms)", Repo::parakeetUnified,
     Family::parakeetUnified, std::nullopt, std::nullopt},
    {"parakeet-unified-offline-15s", "Parakeet Unified 0.6B (offline 15s batch)",
     Repo::parakeetUnified, Family::parakeetUnified, std::nullopt, std::nullopt},
}};

// In the order of the EngineFamily enumerators, because the conversions below cast between a
// position here and an enumerator.
constexpr std::array<std::string_view, 3> familyRawValues{"parakeet-eou", "nemotron",
                                                          "parakeet-unified"};

// Debounce of the end-of-utterance engines the catalogue creates.
constexpr std::int64_t catalogueEouDebounceMs = 1280;

} // namespace

std::array<StreamingModelVariant, 8> StreamingModelVariant::allCases() {
    return {parakeetEou160ms, parakeetEou320ms, parakeetEou1280ms,     nemotron2240ms,
            nemotron1120ms,   nemotron560ms,    parakeetUnified2080ms, parakeetUnifiedOffline15s};
}

std::optional<StreamingModelVariant>
StreamingModelVariant::fromRawValue(std::string_view rawValue) {
    // The comparison is exact, and the position of the matching row becomes the variant's index.
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (entries[index].rawValue == rawValue) {
            return StreamingModelVariant(index);
        }
    }
    return std::nullopt;
}

std::string_view StreamingModelVariant::rawValue(EngineFamily family) {
    return familyRawValues[static_cast<std::size_t>(family)];
}

std::optional<StreamingModelVariant::EngineFamily>
StreamingModelVariant::engineFamilyFromRawValue(std::string_view rawValue) {
    for (std::size_t index = 0; index < familyRawValues.size(); ++index) {
        if (familyRawValues[index] == rawValue) {
            return static_cast<EngineFamily>(index);
        }
    }
    return std::nullopt;
}

std::string_view StreamingModelVariant::rawValue() const {
    return entries[index_].rawValue;
}

std::string_view StreamingModelVariant::displayName() const {
    return entries[index_].displayName;
}

Repo StreamingModelVariant::repo() const {
    return entries[index_].repo;
}

StreamingModelVariant::EngineFamily StreamingModelVariant::engineFamily() const {
    return entries[index_].family;
}

std::optional<StreamingChunkSize> StreamingModelVariant::eouChunkSize() const {
    return entries[index_].eouChunkSize;
}

std::optional<NemotronChunkSize> StreamingModelVariant::nemotronChunkSize() const {
    return entries[index_].nemotronChunkSize;
}

std::unique_ptr<StreamingAsrManager> StreamingModelVariant::createManager(
    const std::optional<ml::MLModelConfiguration>& configuration) const {
    const ml::MLModelConfiguration settings = configuration.value_or(ml::MLModelConfiguration{});
    const Entry& entry = entries[index_];
    switch (entry.family) {
    case Family::parakeetEou:
        // The chunk size is dereferenced without a check, so a row of this family must carry one.
        return std::make_unique<StreamingEouAsrManager>(settings, *entry.eouChunkSize,
                                                        catalogueEouDebounceMs, false);
    case Family::nemotron:
        // The optional is passed on as it is; the Nemotron engine accepts an empty one and then
        // prepares the 2240 ms repository.
        return std::make_unique<StreamingNemotronAsrManager>(settings, entry.nemotronChunkSize);
    case Family::parakeetUnified:
        break;
    }
    // Both Unified rows have the same family and repository, so only the variant's index separates
    // the streaming engine from the offline batch one.
    if (*this == parakeetUnified2080ms) {
        return std::make_unique<StreamingUnifiedAsrManager>(settings, UnifiedConfig::catalogue(),
                                                            UnifiedEncoderPrecision::int8);
    }
    return std::make_unique<UnifiedAsrManager>(settings, UnifiedConfig::catalogue(),
                                               UnifiedEncoderPrecision::int8);
}

} // namespace kestrune
