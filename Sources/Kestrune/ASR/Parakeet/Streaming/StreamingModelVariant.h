#pragma once

#include "Kestrune/ASR/Parakeet/Streaming/NemotronChunkSize.h"
#include "Kestrune/ASR/Parakeet/Streaming/StreamingAsrManager.h"
#include "Kestrune/ASR/Parakeet/Streaming/StreamingChunkSize.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/Repo.h"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace kestrune {

// The catalogue of the package's eight streaming recognizer
// configurations: three end-of-utterance chunk sizes, three English
// Nemotron chunk sizes and two Parakeet Unified modes. Each has a stable
// text identifier; createManager() builds the matching engine.
class StreamingModelVariant {
public:
    enum class EngineFamily {
        parakeetEou,
        nemotron,
        parakeetUnified,
    };

    static const StreamingModelVariant parakeetEou160ms;
    static const StreamingModelVariant parakeetEou320ms;
    static const StreamingModelVariant parakeetEou1280ms;
    static const StreamingModelVariant nemotron2240ms;
    static const StreamingModelVariant nemotron1120ms;
    static const StreamingModelVariant nemotron560ms;
    static const StreamingModelVariant parakeetUnified2080ms;
    static const StreamingModelVariant parakeetUnifiedOffline15s;

    // The eight cases in catalogue order.
    static std::array<StreamingModelVariant, 8> allCases();
    // Exactly one of the identifiers (case-sensitive); nothing otherwise.
    static std::optional<StreamingModelVariant> fromRawValue(std::string_view rawValue);

    // "parakeet-eou", "nemotron", "parakeet-unified".
    static std::string_view rawValue(EngineFamily family);
    static std::optional<EngineFamily> engineFamilyFromRawValue(std::string_view rawValue);

    // "parakeet-eou-160ms" ... "parakeet-unified-offline-15s".
    std::string_view rawValue() const;
    std::string_view displayName() const;
    Repo repo() const;
    EngineFamily engineFamily() const;
    std::optional<StreamingChunkSize> eouChunkSize() const;
    std::optional<NemotronChunkSize> nemotronChunkSize() const;

    // A new engine, not loaded: nothing is read or downloaded here. Without
    // a configuration the platform's default one is used.
    std::unique_ptr<StreamingAsrManager>
    createManager(const std::optional<ml::MLModelConfiguration>& configuration) const;

    std::size_t index() const { return index_; }
    friend bool operator==(StreamingModelVariant, StreamingModelVariant) = default;

private:
    constexpr explicit StreamingModelVariant(std::size_t index) : index_(index) {}

    std::size_t index_;
};

inline constexpr StreamingModelVariant StreamingModelVariant::parakeetEou160ms{0};
inline constexpr StreamingModelVariant StreamingModelVariant::parakeetEou320ms{1};
inline constexpr StreamingModelVariant StreamingModelVariant::parakeetEou1280ms{2};
inline constexpr StreamingModelVariant StreamingModelVariant::nemotron2240ms{3};
inline constexpr StreamingModelVariant StreamingModelVariant::nemotron1120ms{4};
inline constexpr StreamingModelVariant StreamingModelVariant::nemotron560ms{5};
inline constexpr StreamingModelVariant StreamingModelVariant::parakeetUnified2080ms{6};
inline constexpr StreamingModelVariant StreamingModelVariant::parakeetUnifiedOffline15s{7};

} // namespace kestrune

template <>
struct std::hash<kestrune::StreamingModelVariant> {
    std::size_t operator()(kestrune::StreamingModelVariant variant) const noexcept {
        return std::hash<std::size_t>{}(variant.index());
    }
};
