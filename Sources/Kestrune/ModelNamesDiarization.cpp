/*
 * Maps model variants to the bundle names that must be present for voice activity detection and
 * diarization, and says which Sortformer configurations a variant can run. In the Sortformer part
 * a variant passes through two switches: name() feeds every file name, while chunkLayout() feeds
 * both defaultConfiguration() and isCompatible(), so the values handed out and the values checked
 * stay in step. The LSEEND part builds its strings in layers, from description() through name() to
 * fileName(), and the bundle and set functions build on the last.
 */
#include "ModelNamesDiarization.h"

#include "Kestrune/Shared/RawValueSupport.h"

namespace kestrune::ModelNames {

// The set is built on the first call, which C++ makes thread-safe, and the returned reference
// stays valid for the rest of the program.
const ModelNameSet& VAD::requiredModels() {
    static const ModelNameSet set = makeModelNameSet({sileroVadFile});
    return set;
}

const ModelNameSet& Diarizer::requiredModels() {
    static const ModelNameSet set = makeModelNameSet({segmentationFile, embeddingFile});
    return set;
}

// Four model bundles plus the JSON parameter file, which has to be fetched with them even though
// it is not a model.
const ModelNameSet& OfflineDiarizer::requiredModels() {
    static const ModelNameSet set =
        makeModelNameSet({segmentationFile, fbankFile, embeddingFile, pldaRhoFile, pldaParameters});
    return set;
}

namespace Sortformer {

namespace {

// The chunk layout that differs between the variants' exports.
struct ChunkLayout {
    int chunkLen;
    int chunkRightContext;
    int fifoLen;
    int spkcacheUpdatePeriod;
};

// A v2 variant and its v2.1 counterpart share a layout. The fast and balanced layouts have the
// same chunk sizes and differ only in FIFO length and update period.
ChunkLayout chunkLayout(Variant variant) {
    switch (variant) {
    case Variant::fastV2:
    case Variant::fastV2_1:
        return {6, 7, 40, 31};
    case Variant::balancedV2:
    case Variant::balancedV2_1:
        return {6, 7, 188, 144};
    case Variant::highContextV2:
    case Variant::highContextV2_1:
        return {340, 40, 40, 340};
    }
    // Reached only by a value cast from outside the enum; it gets the fast layout.
    return {6, 7, 40, 31};
}

} // namespace

// The views point at string literals, so they never dangle. A value outside the enum gives an
// empty name, and fileName() then returns just the extension.
std::string_view name(Variant variant) {
    switch (variant) {
    case Variant::fastV2:
        return "Sortformer_v2";
    case Variant::fastV2_1:
        return "Sortformer_v2.1";
    case Variant::balancedV2:
        return "SortformerNvidiaLow_v2";
    case Variant::balancedV2_1:
        return "SortformerNvidiaLow_v2.1";
    case Variant::highContextV2:
        return "SortformerNvidiaHigh_v2";
    case Variant::highContextV2_1:
        return "SortformerNvidiaHigh_v2.1";
    }
    return "";
}

std::string fileName(Variant variant) {
    return std::string(name(variant)) + ".mlmodelc";
}

std::string bundle(Variant variant) {
    return fileName(variant);
}

std::optional<std::string> bundle(const SortformerConfig& config) {
    if (!config.modelVariant) {
        return std::nullopt;
    }
    return fileName(*config.modelVariant);
}

SortformerConfig defaultConfiguration(Variant variant) {
    const ChunkLayout layout = chunkLayout(variant);
    // The designated initializers have to follow the declaration order of SortformerConfig. The
    // left context of 1, the subsampling of 8 and the cache length of 188 appear again as literals
    // in isCompatible(), so a change here needs the same change there. At 16000 samples a second,
    // a stride of 160 is 10 ms and a window of 400 is 25 ms.
    return SortformerConfig{
        .modelVariant = variant,
        .numSpeakers = 4,
        .preEncoderDims = 512,
        .subsamplingFactor = 8,
        .chunkLen = layout.chunkLen,
        .chunkLeftContext = 1,
        .chunkRightContext = layout.chunkRightContext,
        .fifoLen = layout.fifoLen,
        .spkcacheLen = 188,
        .spkcacheUpdatePeriod = layout.spkcacheUpdatePeriod,
        .spkcacheSilFramesPerSpk = 3,
        .debugMode = false,
        .sampleRate = 16000,
        .melWindow = 400,
        .melStride = 160,
        .melFeatures = 128,
        .silenceThreshold = 0.2f,
        .predScoreThreshold = 0.25f,
        .scoresBoostLatest = 0.05f,
        .strongBoostRate = 0.75f,
        .weakBoostRate = 1.5f,
        .minPosScoresRate = 0.5f,
        .maxIndex = 99999,
    };
}

// The variant named inside the configuration is not consulted, and v2 and v2.1 give the same
// answer. The FIFO length separates fast (40) from balanced (188), whose spans are equal; the span
// separates fast from high context, whose FIFO lengths are equal.
bool isCompatible(Variant variant, const SortformerConfig& config) {
    const ChunkLayout layout = chunkLayout(variant);
    // Products of small configuration numbers; 64 bits keep absurd values
    // from overflowing into a false match.
    const long long exportedSpan =
        static_cast<long long>(layout.chunkLen + 1 + layout.chunkRightContext) * 8;
    // Only the product is compared, not its parts. The fast layout gives (6 + 1 + 7) × 8 = 112,
    // and a configuration of (20 + 4 + 4) × 4 = 112 matches it too. High context gives (340 + 1 +
    // 40) × 8 = 3048.
    const long long configuredSpan = (static_cast<long long>(config.chunkLen) +
                                      config.chunkLeftContext + config.chunkRightContext) *
                                     config.subsamplingFactor;
    return configuredSpan == exportedSpan && config.fifoLen == layout.fifoLen &&
           config.spkcacheLen == 188;
}

// Driven by allVariants, so a new variant has to be added to that array as well as to the
// switches, or its bundle is left out here.
ModelNameSet requiredModels() {
    ModelNameSet set;
    for (const Variant variant : allVariants) {
        set.insert(fileName(variant));
    }
    return set;
}

} // namespace Sortformer

namespace LSEEND {

int toRawValue(StepSize step) {
    return static_cast<int>(step);
}

std::optional<StepSize> stepSizeFromRawValue(int rawValue) {
    return enumFromRawValue(allStepSizes, rawValue);
}

std::string description(Variant variant) {
    switch (variant) {
    case Variant::ami:
        return "ls_eend_ami";
    case Variant::callhome:
        return "ls_eend_ch";
    case Variant::dihard2:
        return "ls_eend_dih2";
    case Variant::dihard3:
        return "ls_eend_dih3";
    }
    return "";
}

// The raw value counts hundreds of milliseconds, so 3 becomes "300ms". A step that is not a
// multiple of 100 ms could not be written this way.
std::string description(StepSize step) {
    return std::to_string(toRawValue(step)) + "00ms";
}

Repo repo(Variant variant) {
    switch (variant) {
    case Variant::ami:
        return Repo::lseendAmi;
    case Variant::callhome:
        return Repo::lseendCallHome;
    case Variant::dihard2:
        return Repo::lseendDihard2;
    case Variant::dihard3:
        return Repo::lseendDihard3;
    }
    // A value outside the enum falls back to the repository of defaultVariant.
    return Repo::lseendDihard3;
}

std::string name(Variant variant, StepSize step) {
    return description(variant) + "_" + description(step);
}

std::string fileName(Variant variant, StepSize step) {
    return description(step) + "/" + name(variant, step) + ".mlmodelc";
}

std::vector<std::string> bundle(Variant variant, StepSize step) {
    return {fileName(variant, step)};
}

std::vector<std::string> defaultBundle() {
    return bundle(defaultVariant, defaultStep);
}

ModelNameSet requiredModels() {
    ModelNameSet set;
    for (const Variant variant : allVariants) {
        for (const StepSize step : allStepSizes) {
            // Each name carries both the variant's tag and the step, so no two pairs produce the
            // same entry.
            set.insert(fileName(variant, step));
        }
    }
    return set;
}

} // namespace LSEEND

} // namespace kestrune::ModelNames
