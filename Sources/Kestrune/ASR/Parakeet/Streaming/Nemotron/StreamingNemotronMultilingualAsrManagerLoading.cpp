// Loading a model folder into one multilingual recognizer.

#include "Kestrune/ModelNamesASR.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "NemotronMultilingualModelSetup.h"
#include "StreamingNemotronMultilingualAsrManager.h"

#include <array>
#include <cstdlib>
#include <string>

namespace kestrune {
namespace {

namespace Files = ModelNames::NemotronMultilingualStreaming;
using Models = StreamingNemotronMultilingualAsrManager::Models;

constexpr std::string_view smartSpeculativeVariable =
    StreamingNemotronMultilingualAsrManager::smartSpeculativeVariable;
constexpr std::string_view batchedJointPackage = "joint_noencproj_batched.mlpackage";

// Which fused decoder models, already loaded, keep an optional model from
// being looked for.
enum class FusedGuard { none, argmax, argmaxOrNoEncProj };

struct OptionalModel {
    std::string_view name;
    std::optional<ml::MLModel> Models::*slot;
    std::optional<std::string_view> computeUnitVariable;
    std::optional<std::string_view> loadedLine;
    FusedGuard guard;
};

// In the order they are loaded.
const std::array<OptionalModel, 6> optionalModels{{
    {Files::decoder, &Models::decoder, "KESTRUNE_DECODER_CU", std::nullopt, FusedGuard::none},
    {Files::joint, &Models::joint, "KESTRUNE_JOINT_CU", std::nullopt, FusedGuard::none},
    {Files::decoderJointArgmax, &Models::decoderJointArgmax, "KESTRUNE_DECODERJOINT_CU",
     "Loaded decoder_joint_argmax \u2014 using triple-fusion inner-loop path", FusedGuard::none},
    {Files::decoderJointNoEncProj, &Models::decoderJointNoEncProj, std::nullopt,
     "Loaded decoder_joint_noencproj \u2014 using B3+B1 inner-loop path", FusedGuard::argmax},
    {Files::decoderJoint, &Models::decoderJoint, std::nullopt,
     "Loaded decoder_joint \u2014 using merged inner-loop path", FusedGuard::argmaxOrNoEncProj},
    {Files::jointNoEncProjBatched, &Models::jointNoEncProjBatched, "KESTRUNE_JOINT_BATCHED_CU",
     "Loaded joint_noencproj_batched \u2014 smart speculative-blank path available",
     FusedGuard::none},
}};

bool existsAt(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::string compiledName(std::string_view name) {
    return std::string(name) + ".mlmodelc";
}
std::string packageName(std::string_view name) {
    return std::string(name) + ".mlpackage";
}

bool isPresent(const std::filesystem::path& directory, std::string_view name) {
    return existsAt(directory / compiledName(name)) || existsAt(directory / packageName(name));
}

bool isGuarded(FusedGuard guard, const Models& loaded) {
    switch (guard) {
    case FusedGuard::none:
        return false;
    case FusedGuard::argmax:
        return loaded.decoderJointArgmax.has_value();
    case FusedGuard::argmaxOrNoEncProj:
        return loaded.decoderJointArgmax.has_value() || loaded.decoderJointNoEncProj.has_value();
    }
    return false;
}

// The status line of the smart speculative-blank path; the chunk decoder
// reads the variable again for itself.
void logSmartSpeculativeStatus(const AppLogger& logger, const Models& loaded) {
    const char* setting = std::getenv(std::string(smartSpeculativeVariable).c_str());
    if (!StreamingNemotronMultilingualAsrManager::smartSpeculativeEnabled()) {
        logger.info("Smart-spec: explicitly disabled via " + std::string(smartSpeculativeVariable) +
                    "=" + setting);
        return;
    }
    if (!loaded.jointNoEncProjBatched) {
        const std::string line = "Smart-spec: assets missing (" + std::string(batchedJointPackage) +
                                 "); falling back to legacy inner loop";
        if (setting != nullptr) {
            logger.warning(line);
        } else {
            logger.info(line);
        }
        return;
    }
    logger.info("Smart-spec: enabled (default-on; assets present; K=" +
                std::to_string(loaded.jointNoEncProjBatchedK) + ")");
}

} // namespace

ml::MLModel StreamingNemotronMultilingualAsrManager::loadModelBundle(
    const std::filesystem::path& directory, std::string_view name,
    std::optional<std::string_view> computeUnitVariable) const {
    const std::filesystem::path bundle =
        locateModelBundle(directory, compiledName(name), packageName(name));
    const ml::MLModelConfiguration base = mlConfiguration();
    const ml::MLModelConfiguration configuration =
        computeUnitVariable ? computeUnitOverride(*computeUnitVariable, base, logger_) : base;
    return ml::MLModel::load(bundle, configuration);
}

void StreamingNemotronMultilingualAsrManager::loadModels(const std::filesystem::path& directory) {
    logger_.info("Loading Nemotron multilingual TorchScript models from " + directory.string() +
                 "...");
    const std::filesystem::path metadataFile = directory / Files::metadata;
    if (!existsAt(metadataFile)) {
        throw ASRError::processingFailed(
            "metadata.json not found at " + metadataFile.string() +
            ". The multilingual variant requires it for prompt_dictionary and lang_tag_token_ids.");
    }
    // The reader rejects ids that do not fit the recognizer's 32-bit inputs.
    const NemotronMultilingualStreamingConfig config =
        NemotronMultilingualStreamingConfig::fromFile(metadataFile);
    {
        const std::lock_guard lock(stateMutex_);
        config_ = config;
        stream_.lastToken = static_cast<std::int32_t>(config.blankIdx);
        currentPromptId_ = static_cast<std::int32_t>(config.defaultPromptId);
    }
    logger_.info("Loaded multilingual config: " + std::to_string(config.chunkMs) +
                 "ms chunks, vocab=" + std::to_string(config.vocabSize) + ", " +
                 std::to_string(config.numPrompts) +
                 " prompts, default=" + std::to_string(config.defaultPromptId));

    ml::MLModel preprocessor =
        loadModelBundle(directory, Files::preprocessor, "KESTRUNE_PREPROCESSOR_CU");
    {
        const std::lock_guard lock(stateMutex_);
        models_.preprocessor = std::move(preprocessor);
    }
    ml::MLModel encoder = loadModelBundle(directory, Files::encoder, "KESTRUNE_ENCODER_CU");
    // A stateful encoder keeps its context in a state of its own rather
    // than in cache arrays passed in and out with every chunk.
    const bool stateful = NemotronMultilingualModelSetup::declaresState(encoder);
    std::optional<ml::MLState> encoderState;
    if (stateful) {
        encoderState = encoder.makeState();
    }
    {
        const std::lock_guard lock(stateMutex_);
        models_.encoder = std::move(encoder);
        // A state belongs to the encoder that made it: a stateless encoder
        // loaded over a stateful one runs on its caches.
        stream_.encoderState = std::move(encoderState);
    }
    if (stateful) {
        logger_.info(
            "Loaded stateful encoder (MLState cache) \u2014 using ANE-resident cache path");
    }

    for (const OptionalModel& optional : optionalModels) {
        // The guards read what is loaded now, earlier loads included.
        if (isGuarded(optional.guard, models()) || !isPresent(directory, optional.name)) {
            continue;
        }
        ml::MLModel model = loadModelBundle(directory, optional.name, optional.computeUnitVariable);
        {
            const std::lock_guard lock(stateMutex_);
            models_.*optional.slot = std::move(model);
        }
        if (optional.loadedLine) {
            logger_.info(*optional.loadedLine);
        }
    }

    const Models loaded = models();
    if (loaded.jointNoEncProjBatched) {
        if (const std::optional<std::int64_t> width =
                NemotronMultilingualModelSetup::batchedJointWidth(*loaded.jointNoEncProjBatched)) {
            {
                const std::lock_guard lock(stateMutex_);
                models_.jointNoEncProjBatchedK = *width;
            }
            logger_.info("Smart-spec K = " + std::to_string(*width) +
                         " (from joint_noencproj_batched encoder_proj input shape)");
        }
    }
    logSmartSpeculativeStatus(logger_, models());

    auto tokenizer = std::make_shared<const NemotronMultilingualTokenizer>(
        directory / Files::tokenizer, config.langTagTokenIds);
    {
        const std::lock_guard lock(stateMutex_);
        tokenizer_ = std::move(tokenizer);
    }
    resetStates();
    installPredictionOptions();
    installStepBuffers(config);
    installAudioBuffers(config);
    warmupModels();
    logger_.info("Nemotron multilingual models loaded successfully (" +
                 std::to_string(config.chunkMs) + "ms chunks).");
}

} // namespace kestrune
