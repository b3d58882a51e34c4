/*
 * Maps each model version to its repository, file names, required models and network sizes through
 * functions that hold no state. The switches name every enumerator and have no default, so a
 * compiler can warn when a new one is not handled. The functions that compare against a single
 * version give no such warning, and a new version silently takes their other branch. The answers
 * for one version must agree with each other, as loading combines them.
 */
#include "AsrModelVersion.h"

#include "Kestrune/ModelNamesASR.h"

namespace kestrune {

Repo repository(AsrModelVersion version) {
    switch (version) {
    case AsrModelVersion::v2:
        return Repo::parakeetV2;
    case AsrModelVersion::v3:
        return Repo::parakeetV3;
    case AsrModelVersion::tdtCtc110m:
        return Repo::parakeetTdtCtc110m;
    case AsrModelVersion::tdtJa:
        return Repo::parakeetJa;
    }
    // Reached only by a value outside the enumerators, such as one made by a cast. It is treated
    // as v3, as in blankId and jointFileName.
    return Repo::parakeetV3;
}

int blankId(AsrModelVersion version) {
    switch (version) {
    case AsrModelVersion::v2:
    case AsrModelVersion::tdtCtc110m:
        return 1024;
    case AsrModelVersion::v3:
        return 8192;
    case AsrModelVersion::tdtJa:
        return 3072;
    }
    return 8192;
}

// A version added to the enum gets 2 layers here, and a width of 1024 below, unless these tests
// are extended.
int decoderLayers(AsrModelVersion version) {
    return version == AsrModelVersion::tdtCtc110m ? 1 : 2;
}

int encoderHiddenSize(AsrModelVersion version) {
    return version == AsrModelVersion::tdtCtc110m ? 512 : 1024;
}

bool hasFusedEncoder(AsrModelVersion version) {
    return version == AsrModelVersion::tdtCtc110m;
}

// Defined as the negation, so exactly one of the two holds for any version.
bool usesSplitFrontend(AsrModelVersion version) {
    return !hasFusedEncoder(version);
}

std::string_view preprocessorFileName(AsrModelVersion version) {
    return version == AsrModelVersion::tdtJa ? ModelNames::TDTJa::preprocessorFile
                                             : ModelNames::ASR::preprocessorFile;
}

std::optional<std::string_view> encoderFileName(AsrModelVersion version,
                                                ParakeetEncoderPrecision precision) {
    switch (version) {
    case AsrModelVersion::v2:
        return ModelNames::ASR::encoderFile;
    case AsrModelVersion::v3:
        // Calls the overload that takes only a precision, so this is not recursion. No other
        // version looks at the precision here.
        return encoderFileName(precision);
    case AsrModelVersion::tdtCtc110m:
        // Has to match hasFusedEncoder, which is true for this version alone; callers must handle
        // the empty result.
        return std::nullopt;
    case AsrModelVersion::tdtJa:
        return ModelNames::TDTJa::encoderFile;
    }
    return std::nullopt;
}

// Three versions share one name, which cannot clash on disk because each version has its own
// repository folder.
std::string_view decoderFileName(AsrModelVersion version) {
    return version == AsrModelVersion::tdtJa ? ModelNames::TDTJa::decoderFile
                                             : ModelNames::ASR::decoderFile;
}

std::string_view jointFileName(AsrModelVersion version) {
    switch (version) {
    case AsrModelVersion::v2:
    case AsrModelVersion::tdtCtc110m:
        return ModelNames::ASR::jointFile;
    case AsrModelVersion::v3:
        return ModelNames::ASR::jointV3File;
    case AsrModelVersion::tdtJa:
        return ModelNames::TDTJa::jointFile;
    }
    return ModelNames::ASR::jointV3File;
}

std::string_view vocabularyFileName(AsrModelVersion version) {
    return version == AsrModelVersion::tdtJa ? ModelNames::TDTJa::vocabularyFile
                                             : ModelNames::ASR::vocabularyFile;
}

ModelNameSet requiredModelNames(AsrModelVersion version, ParakeetEncoderPrecision precision) {
    switch (version) {
    case AsrModelVersion::v2:
        return ModelNames::ASR::requiredModels();
    case AsrModelVersion::v3:
        return ModelNames::ASR::requiredModelsV3(precision);
    case AsrModelVersion::tdtCtc110m:
        return ModelNames::ASR::requiredModelsFused();
    case AsrModelVersion::tdtJa:
        return ModelNames::TDTJa::requiredModels();
    }
    // An empty set here, not the v3 fallback used above, so an unknown value names no models at
    // all.
    return {};
}

std::optional<std::string_view> repositoryVariant(AsrModelVersion version,
                                                  ParakeetEncoderPrecision precision) {
    if (version != AsrModelVersion::v3) {
        return std::nullopt;
    }
    // Only v3 gets this far, so v2 yields nothing whichever precision is passed.
    return toRawValue(precision);
}

} // namespace kestrune
