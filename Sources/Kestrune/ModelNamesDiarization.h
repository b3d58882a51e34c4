#pragma once

#include "Kestrune/Diarizer/Sortformer/SortformerConfig.h"
#include "ModelNameSet.h"
#include "Repo.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file names of the voice-activity, diarization and end-to-end
// diarization model families.
namespace kestrune::ModelNames {

namespace VAD {
inline constexpr std::string_view sileroVad = "silero-vad-unified-256ms-v6.0.0";
inline constexpr std::string_view sileroVadFile = "silero-vad-unified-256ms-v6.0.0.mlmodelc";

const ModelNameSet& requiredModels();
} // namespace VAD

// The online diarizer.
namespace Diarizer {
inline constexpr std::string_view segmentation = "pyannote_segmentation";
inline constexpr std::string_view embedding = "wespeaker_v2";
inline constexpr std::string_view segmentationFile = "pyannote_segmentation.mlmodelc";
inline constexpr std::string_view embeddingFile = "wespeaker_v2.mlmodelc";

const ModelNameSet& requiredModels();
} // namespace Diarizer

namespace OfflineDiarizer {
inline constexpr std::string_view segmentation = "Segmentation";
inline constexpr std::string_view fbank = "FBank";
inline constexpr std::string_view embedding = "Embedding";
inline constexpr std::string_view pldaRho = "PldaRho";
inline constexpr std::string_view segmentationFile = "Segmentation.mlmodelc";
inline constexpr std::string_view segmentationPath = "Segmentation.mlmodelc";
inline constexpr std::string_view fbankFile = "FBank.mlmodelc";
inline constexpr std::string_view fbankPath = "FBank.mlmodelc";
inline constexpr std::string_view embeddingFile = "Embedding.mlmodelc";
inline constexpr std::string_view embeddingPath = "Embedding.mlmodelc";
inline constexpr std::string_view pldaRhoFile = "PldaRho.mlmodelc";
inline constexpr std::string_view pldaRhoPath = "PldaRho.mlmodelc";
inline constexpr std::string_view pldaParameters = "plda-parameters.json";

const ModelNameSet& requiredModels();
} // namespace OfflineDiarizer

// Streaming Sortformer: one bundle per model variant.
namespace Sortformer {
enum class Variant {
    fastV2,
    fastV2_1,
    balancedV2,
    balancedV2_1,
    highContextV2,
    highContextV2_1,
};

inline constexpr std::array allVariants{
    Variant::fastV2,       Variant::fastV2_1,      Variant::balancedV2,
    Variant::balancedV2_1, Variant::highContextV2, Variant::highContextV2_1,
};

inline constexpr Variant defaultVariant = Variant::fastV2_1;
inline constexpr std::string_view defaultBundle = "Sortformer_v2.1.mlmodelc";

// "Sortformer_v2", "SortformerNvidiaLow_v2.1", ...
std::string_view name(Variant variant);
// The name followed by ".mlmodelc".
std::string fileName(Variant variant);
std::string bundle(Variant variant);
// The bundle of the configuration's variant; nothing when it names none.
std::optional<std::string> bundle(const SortformerConfig& config);

// Every field of the configuration the variant's model was exported with.
SortformerConfig defaultConfiguration(Variant variant);
// Whether the variant's model can run `config`: the same chunk span in
// input frames ((left + chunk + right) × subsampling), the same FIFO length
// and a speaker cache of 188 frames.
bool isCompatible(Variant variant, const SortformerConfig& config);

// The bundles of all variants; built afresh on every call.
ModelNameSet requiredModels();
} // namespace Sortformer

// LS-EEND: one bundle per training set and step size.
namespace LSEEND {
enum class Variant {
    ami,
    callhome,
    dihard2,
    dihard3,
};

inline constexpr std::array allVariants{
    Variant::ami,
    Variant::callhome,
    Variant::dihard2,
    Variant::dihard3,
};

enum class StepSize {
    step100ms = 1,
    step200ms = 2,
    step300ms = 3,
    step400ms = 4,
    step500ms = 5,
};

inline constexpr std::array allStepSizes{
    StepSize::step100ms, StepSize::step200ms, StepSize::step300ms,
    StepSize::step400ms, StepSize::step500ms,
};

int toRawValue(StepSize step);
// 1 to 5; nothing for any other number.
std::optional<StepSize> stepSizeFromRawValue(int rawValue);

inline constexpr Variant defaultVariant = Variant::dihard3;
inline constexpr StepSize defaultStep = StepSize::step100ms;

// "ls_eend_" followed by the variant's tag ("ami", "ch", "dih2", "dih3").
std::string description(Variant variant);
// "100ms" to "500ms".
std::string description(StepSize step);
// The repository holding the variant's bundles.
Repo repo(Variant variant);
// "ls_eend_dih2_300ms".
std::string name(Variant variant, StepSize step);
// "300ms/ls_eend_dih2_300ms.mlmodelc".
std::string fileName(Variant variant, StepSize step);
std::vector<std::string> bundle(Variant variant, StepSize step);
// The bundle of the default variant and step.
std::vector<std::string> defaultBundle();

// The bundles of every variant at every step (20); built afresh on every
// call.
ModelNameSet requiredModels();
} // namespace LSEEND

} // namespace kestrune::ModelNames
