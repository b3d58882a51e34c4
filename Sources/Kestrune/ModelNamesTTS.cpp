/*
 * Lists the files each speech-synthesis and grapheme-to-phoneme family needs, chosen where
 * relevant by precision, placement, length bucket or language. Sets that take no argument are
 * mostly function-local statics returned by reference, built once on first use; sets that depend
 * on an argument, and the Kokoro language sets, are returned by value. Larger sets are grown from
 * copies of smaller ones, so a file added to a base set reaches the sets derived from it.
 */
#include "ModelNamesTTS.h"

namespace kestrune::ModelNames {

// Every precision other than int8 gets the 16-bit step.
std::string_view PocketTTS::flowlmStepFileFor(PocketTtsPrecision precision) {
    return precision == PocketTtsPrecision::int8 ? flowlmStepV2File : flowlmStepFile;
}

const ModelNameSet& PocketTTS::requiredModels() {
    // Passing a precision selects the other overload, whose placement defaults to gpu, so this
    // does not call itself.
    static const ModelNameSet set = requiredModels(PocketTtsPrecision::fp16);
    return set;
}

ModelNameSet PocketTTS::requiredModels(PocketTtsPrecision precision,
                                       PocketTtsModelPlacement placement) {
    switch (placement) {
    case PocketTtsModelPlacement::ane:
        return makeModelNameSet({condPrefillAneFile, flowlmStepAneFile, flowDecoderFusedFile,
                                 mimiDecoderFile, constantsBinDir});
    case PocketTtsModelPlacement::aneState:
        // One stateful model stands in for the separate prefill, step and flow decoder models of
        // the other placements; the decoder and the constants folder remain.
        return makeModelNameSet({pocketStateFile, mimiDecoderFile, constantsBinDir});
    case PocketTtsModelPlacement::gpu:
        // Leaves the switch for the return below, the only set in which the precision matters.
        break;
    }
    return makeModelNameSet({condPrefillFile, flowlmStepFileFor(precision), flowDecoderFusedFile,
                             mimiDecoderFile, constantsBinDir});
}

const ModelNameSet& StyleTTS2::requiredModels() {
    static const ModelNameSet set = makeModelNameSet(
        {textEncoderFile, bertFile, refEncoderFile, fusedDiffusionSamplerFile,
         durationPredictorFile, fusedF0nHarSourceFile, decoderPreFile, decoderUpsampleFile});
    return set;
}

const ModelNameSet& StyleTTS2::allModels() {
    static const ModelNameSet set = [] {
        // Works on a copy, because requiredModels() returns a shared constant set.
        ModelNameSet models = requiredModels();
        // These lengths have to match the cases in bucketModels(). A length without a case there
        // would add nothing and raise no error. With three buckets the result is 8 + 3 × 2 = 14
        // models.
        for (const int length : {64, 128, 256}) {
            models.merge(bucketModels(length));
        }
        return models;
    }();
    return set;
}

ModelNameSet StyleTTS2::bucketModels(int length) {
    switch (length) {
    case 64:
        return makeModelNameSet({bertT64File, fusedDiffusionSamplerT64File});
    case 128:
        return makeModelNameSet({bertT128File, fusedDiffusionSamplerT128File});
    case 256:
        return makeModelNameSet({bertT256File, fusedDiffusionSamplerT256File});
    default:
        return {};
    }
}

const ModelNameSet& Supertonic3::requiredModels() {
    static const ModelNameSet set = makeModelNameSet(
        {textEncoderFile, durationPredictorFile, vectorEstimatorFile, vocoderFile});
    return set;
}

// This is requiredModels() without the vector estimator, the one model that changes with the
// variant. The two lists are written out separately, so a new shared model has to be added to
// both.
const ModelNameSet& Supertonic3::sharedModelFiles() {
    static const ModelNameSet set =
        makeModelNameSet({textEncoderFile, durationPredictorFile, vocoderFile});
    return set;
}

const ModelNameSet& Supertonic3::companionFiles() {
    static const ModelNameSet set = makeModelNameSet({configFile, unicodeIndexerFile});
    return set;
}

// Four models and two JSON files, six entries in all.
const ModelNameSet& Supertonic3::requiredFiles() {
    static const ModelNameSet set = [] {
        ModelNameSet files = requiredModels();
        files.insert(companionFiles().begin(), companionFiles().end());
        return files;
    }();
    return set;
}

// The bucket goes before the precision whatever the argument order suggests. With only the suffix
// "int8" the result is "VectorEstimator_int8"; with only bucket 128 it is "VectorEstimator_L128".
std::string Supertonic3::vectorEstimatorName(std::optional<std::string_view> precisionSuffix,
                                             std::optional<int> bucket) {
    std::string name(vectorEstimator);
    if (bucket) {
        name += "_L" + std::to_string(*bucket);
    }
    if (precisionSuffix) {
        name.append("_").append(*precisionSuffix);
    }
    return name;
}

std::string Supertonic3::vectorEstimatorFileFor(std::optional<std::string_view> precisionSuffix,
                                                std::optional<int> bucket) {
    if (!precisionSuffix && !bucket) {
        return std::string(vectorEstimatorFile);
    }
    return std::string(variantsSubdir) + "/" + vectorEstimatorName(precisionSuffix, bucket) +
           ".mlmodelc";
}

// Starts from the five shared and companion files, then adds one vector estimator, or three for an
// "ane-" variant, giving six or eight entries.
ModelNameSet Supertonic3::requiredFiles(std::optional<std::string_view> veVariant) {
    ModelNameSet files = sharedModelFiles();
    files.insert(companionFiles().begin(), companionFiles().end());
    // Both prefixes are four characters long, which is why substr(4) leaves just the suffix.
    // "dyn-int8" adds "VectorEstimatorVariants/VectorEstimator_int8.mlmodelc".
    if (veVariant && veVariant->starts_with("dyn-")) {
        files.insert(std::string(variantsSubdir) + "/" + std::string(vectorEstimator) + "_" +
                     std::string(veVariant->substr(4)) + ".mlmodelc");
    } else if (veVariant && veVariant->starts_with("ane-")) {
        // "ane-int8" adds the _L128_int8, _L256_int8 and _L512_int8 bundles, one for each entry of
        // aneBuckets.
        for (const int bucket : aneBuckets) {
            files.insert(vectorEstimatorFileFor(veVariant->substr(4), bucket));
        }
    } else {
        // An unrecognised variant ends up here without an error, and the result equals that of
        // requiredFiles() with no argument.
        files.insert(std::string(vectorEstimatorFile));
    }
    return files;
}

const ModelNameSet& KokoroAne::requiredCoreMLModels() {
    static const ModelNameSet set =
        makeModelNameSet({albert, postAlbert, alignment, prosody, noise, vocoder, tail});
    return set;
}

namespace {

// Copies the shared stage set before adding the extras, so one language's voice never shows up in
// another's set.
ModelNameSet kokoroStagesWith(std::initializer_list<std::string_view> extras) {
    ModelNameSet set = KokoroAne::requiredCoreMLModels();
    set.insert(extras.begin(), extras.end());
    return set;
}

} // namespace

ModelNameSet KokoroAne::requiredModels() {
    return kokoroStagesWith({vocab, defaultVoiceFile});
}

// Seven stages and three extras make ten entries; the other two languages have nine.
ModelNameSet KokoroAne::requiredModelsZh() {
    return kokoroStagesWith({vocab, defaultVoiceFileZh, g2pwModelZh});
}

ModelNameSet KokoroAne::requiredModelsJa() {
    return kokoroStagesWith({vocab, defaultVoiceFileJa});
}

const ModelNameSet& G2P::requiredModels() {
    static const ModelNameSet set = makeModelNameSet({encoderFile, decoderFile, vocabularyFile});
    return set;
}

// Unlike G2P, this family lists no vocabulary file.
const ModelNameSet& MultilingualG2P::requiredModels() {
    static const ModelNameSet set = makeModelNameSet({encoderFile, decoderFile});
    return set;
}

} // namespace kestrune::ModelNames
