/*
 * Loads the models, configuration and tokenizer of one folder into a single object for several
 * recognizers. preload() is the way through: it reads the metadata, loads the two required models,
 * then the optional ones, and checks that together they form a usable decode path before it builds
 * the tokenizer. Each model is looked for first in compiled form and then as a package. Any
 * failure is thrown, so a caller never receives a partly loaded set.
 */
#include "SharedNemotronMultilingualModels.h"

#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/ModelNamesASR.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "NemotronMultilingualModelSetup.h"

#include <string>
#include <string_view>
#include <utility>

namespace kestrune {
namespace {

namespace Files = ModelNames::NemotronMultilingualStreaming;

// symlink_status() does not follow links, so a dangling link counts as present: the model is then
// tried and its load error reported, instead of being treated as absent. The error code overload
// keeps a failed lookup from throwing.
bool existsAt(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::filesystem::path withExtension(const std::filesystem::path& directory, std::string_view name,
                                    const char* extension) {
    return directory / (std::string(name) + extension);
}

// Compiles a package for one load; the compiled copy is not kept.
ml::MLModel compileAndLoad(const std::filesystem::path& package,
                           const ml::MLModelConfiguration& configuration) {
    // The compiled copy is removed on both ways out, after a successful load and when load()
    // throws; otherwise each failed attempt would leave one behind. The original exception is
    // passed on.
    const std::filesystem::path compiled = ml::MLModel::compileModel(package);
    try {
        ml::MLModel model = ml::MLModel::load(compiled, configuration);
        ml::MLModel::removeCompiledModel(compiled);
        return model;
    } catch (...) {
        ml::MLModel::removeCompiledModel(compiled);
        throw;
    }
}

ml::MLModel loadRequired(const std::filesystem::path& directory, std::string_view name,
                         const ml::MLModelConfiguration& configuration) {
    const std::filesystem::path compiled = withExtension(directory, name, ".mlmodelc");
    // The compiled form wins when both exist, which avoids compiling. If it fails to load, the
    // error is thrown and the package is not tried.
    if (existsAt(compiled)) {
        return ml::MLModel::load(compiled, configuration);
    }
    const std::filesystem::path package = withExtension(directory, name, ".mlpackage");
    if (existsAt(package)) {
        return compileAndLoad(package, configuration);
    }
    throw ASRError::processingFailed("Neither " + compiled.filename().string() + " nor " +
                                     package.filename().string() + " found in " +
                                     directory.string());
}

// Whether either form of the model is in the folder.
bool isPresent(const std::filesystem::path& directory, std::string_view name) {
    return existsAt(withExtension(directory, name, ".mlmodelc")) ||
           existsAt(withExtension(directory, name, ".mlpackage"));
}

// Only absence gives an empty result. A model that is present but cannot be compiled or loaded
// throws, so a damaged optional model still stops the preload.
std::optional<ml::MLModel> loadOptional(const std::filesystem::path& directory,
                                        std::string_view name,
                                        const ml::MLModelConfiguration& configuration,
                                        const AppLogger& logger) {
    const std::filesystem::path compiled = withExtension(directory, name, ".mlmodelc");
    if (existsAt(compiled)) {
        ml::MLModel model = ml::MLModel::load(compiled, configuration);
        logger.info("Loaded shared " + compiled.filename().string());
        return model;
    }
    const std::filesystem::path package = withExtension(directory, name, ".mlpackage");
    if (existsAt(package)) {
        ml::MLModel model = compileAndLoad(package, configuration);
        logger.info("Compiled + loaded shared " + package.filename().string());
        return model;
    }
    return std::nullopt;
}

// The first fused model of the folder in order of preference; the others
// are not loaded even when present.
void loadFusedModel(const std::filesystem::path& directory,
                    const ml::MLModelConfiguration& configuration, const AppLogger& logger,
                    SharedNemotronMultilingualModels::Models& models) {
    // The choice rests on presence alone. If the preferred model exists but fails to load, its
    // error ends the preload and the next kind is not tried. When none exists, the last branch
    // leaves all three empty, which requireDecodePaths() judges later.
    if (isPresent(directory, Files::decoderJointArgmax)) {
        models.decoderJointArgmax =
            loadOptional(directory, Files::decoderJointArgmax, configuration, logger);
    } else if (isPresent(directory, Files::decoderJointNoEncProj)) {
        models.decoderJointNoEncProj =
            loadOptional(directory, Files::decoderJointNoEncProj, configuration, logger);
    } else {
        models.decoderJoint = loadOptional(directory, Files::decoderJoint, configuration, logger);
    }
}

// Two rules are enforced: there must be a fused model or the complete bare pair, and a batched
// joint needs the bare pair even beside a fused model. A decoder without its joint therefore
// counts as no pair.
void requireDecodePaths(const std::filesystem::path& directory,
                        const SharedNemotronMultilingualModels::Models& models,
                        const AppLogger& logger) {
    const bool fused =
        models.decoderJointArgmax || models.decoderJointNoEncProj || models.decoderJoint;
    const bool barePair = models.decoder && models.joint;
    if (!fused && !barePair) {
        throw ASRError::processingFailed(
            "No decode path in " + directory.string() +
            ": provide a fused decoder_joint (B1/B3) or both bare decoder.mlmodelc + "
            "joint.mlmodelc.");
    }
    if (!models.jointNoEncProjBatched) {
        // With no batched joint and neither bare model, the first check has already proved that a
        // fused model is loaded.
        if (!models.decoder && !models.joint) {
            logger.info("Lean B1 ship: bare decoder/joint omitted; using fused decode path only.");
        }
        return;
    }
    // For example, a fused model plus the batched joint but no bare decoder is rejected, although
    // the fused model alone would have passed.
    if (!barePair) {
        throw ASRError::processingFailed(
            "Smart-spec asset joint_noencproj_batched present but bare decoder/joint missing "
            "\u2014 K=4 needs both. Either add them or remove the smart-spec asset.");
    }
}

} // namespace

SharedNemotronMultilingualModels::SharedNemotronMultilingualModels(
    Models models, NemotronMultilingualStreamingConfig config,
    std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer,
    ml::MLModelConfiguration mlConfiguration)
    : models_(std::move(models))
    , encoderIsStateful_(NemotronMultilingualModelSetup::declaresState(models_.encoder))
    , config_(std::move(config))
    , tokenizer_(std::move(tokenizer))
    , mlConfiguration_(mlConfiguration) {}

SharedNemotronMultilingualModels SharedNemotronMultilingualModels::preload(
    const std::filesystem::path& directory,
    const std::optional<ml::MLModelConfiguration>& configuration) {
    const AppLogger logger(std::string(LoggerCategories::streamingNemotronMultilingualAsrManager));
    // A caller's configuration replaces the default as a whole; the two are not merged.
    const ml::MLModelConfiguration settings =
        configuration.value_or(ml::MLModelConfigurationUtils::defaultConfiguration(
            ml::MLComputeUnits::cpuAndNeuralEngine));
    logger.info("Preloading shared Nemotron multilingual models from " + directory.string() +
                "...");

    const std::filesystem::path metadata = directory / Files::metadata;
    // Checked before any model is touched, so a wrong folder fails without the cost of a load.
    if (!existsAt(metadata)) {
        throw ASRError::processingFailed("metadata.json not found at " + metadata.string() + ".");
    }
    NemotronMultilingualStreamingConfig config =
        NemotronMultilingualStreamingConfig::fromFile(metadata);
    logger.info("Loaded multilingual config: " + std::to_string(config.chunkMs) +
                "ms chunks, vocab=" + std::to_string(config.vocabSize) + ", " +
                std::to_string(config.numPrompts) + " prompts");

    // The preprocessor and the encoder have no substitute, so the absence of either throws here.
    // The remaining members start empty and are filled below.
    Models models{loadRequired(directory, Files::preprocessor, settings),
                  loadRequired(directory, Files::encoder, settings)};
    if (NemotronMultilingualModelSetup::declaresState(models.encoder)) {
        logger.info("Encoder has MLState \u2014 per-stream state will be allocated on consumer "
                    "init");
    }
    models.decoder = loadOptional(directory, Files::decoder, settings, logger);
    models.joint = loadOptional(directory, Files::joint, settings, logger);
    loadFusedModel(directory, settings, logger, models);
    // Only the batched joint is loaded with the settings returned here. The object keeps the
    // general ones, so its stored configuration does not show an override.
    const ml::MLModelConfiguration batchedSettings =
        NemotronMultilingualModelSetup::computeUnitOverride("KESTRUNE_JOINT_BATCHED_CU", settings,
                                                            logger);
    models.jointNoEncProjBatched =
        loadOptional(directory, Files::jointNoEncProjBatched, batchedSettings, logger);
    // Runs after the last optional load because it judges what was really loaded, not which files
    // exist.
    requireDecodePaths(directory, models, logger);

    // The tag ids are copied, so the configuration keeps its own set. The tokenizer must be built
    // before the return below moves the configuration away. Holding it as a shared pointer to
    // const lets consumers use one vocabulary without being able to change it.
    auto tokenizer = std::make_shared<const NemotronMultilingualTokenizer>(
        directory / Files::tokenizer, config.langTagTokenIds);
    logger.info("Shared models preload complete \u2014 ready for N consumers");
    return SharedNemotronMultilingualModels(std::move(models), std::move(config),
                                            std::move(tokenizer), settings);
}

} // namespace kestrune
