#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "NemotronMultilingualStreamingConfig.h"
#include "NemotronMultilingualTokenizer.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace kestrune {

// The models, metadata and vocabulary of one multilingual model folder,
// loaded once and installed into any number of recognizers, each of which
// keeps its own stream state. Never changes once made; copies share the
// same models and tokenizer, which any number of threads may use at once.
class SharedNemotronMultilingualModels {
public:
    struct Models {
        ml::MLModel preprocessor;
        ml::MLModel encoder;
        std::optional<ml::MLModel> decoder = {};
        std::optional<ml::MLModel> joint = {};
        // Fused decoder and joint: the merged path.
        std::optional<ml::MLModel> decoderJoint = {};
        // Fused decoder, joint and arg-max.
        std::optional<ml::MLModel> decoderJointArgmax = {};
        // Fused decoder and joint taking an already projected encoder frame.
        std::optional<ml::MLModel> decoderJointNoEncProj = {};
        // The joint over K projected frames of the speculative blank path.
        std::optional<ml::MLModel> jointNoEncProjBatched = {};
    };

    // A set of models loaded elsewhere. A set the preload returns has a
    // decode path (a fused model, or both decoder and joint), at most one
    // fused model, and the bare pair whenever it has the batched joint.
    SharedNemotronMultilingualModels(Models models, NemotronMultilingualStreamingConfig config,
                                     std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer,
                                     ml::MLModelConfiguration mlConfiguration);

    // Loads a flat model folder: "metadata.json", the required preprocessor
    // and encoder, the optional bare decoder and joint, the first fused model
    // present (decoder_joint_argmax, else decoder_joint_noencproj, else
    // decoder_joint), the optional batched joint (its compute units may be
    // chosen by KESTRUNE_JOINT_BATCHED_CU) and "tokenizer.json". Each model
    // is taken compiled (".mlmodelc") or else compiled from its package
    // (".mlpackage") for this load only. Without a configuration the models
    // run on the CPU and Neural Engine with low-precision accumulation
    // allowed. Throws ASRError(processingFailed) for a missing
    // "metadata.json", preprocessor or encoder, for a folder without a decode
    // path, and for a batched joint without the bare pair; errors of the
    // metadata, the models and the vocabulary are passed on. A stateful
    // encoder is logged as soon as it is loaded.
    static SharedNemotronMultilingualModels
    preload(const std::filesystem::path& directory,
            const std::optional<ml::MLModelConfiguration>& configuration);

    const ml::MLModel& preprocessor() const { return models_.preprocessor; }
    const ml::MLModel& encoder() const { return models_.encoder; }
    const std::optional<ml::MLModel>& decoder() const { return models_.decoder; }
    const std::optional<ml::MLModel>& joint() const { return models_.joint; }
    const std::optional<ml::MLModel>& decoderJoint() const { return models_.decoderJoint; }
    const std::optional<ml::MLModel>& decoderJointArgmax() const {
        return models_.decoderJointArgmax;
    }
    const std::optional<ml::MLModel>& decoderJointNoEncProj() const {
        return models_.decoderJointNoEncProj;
    }
    const std::optional<ml::MLModel>& jointNoEncProjBatched() const {
        return models_.jointNoEncProjBatched;
    }
    const Models& models() const { return models_; }
    // Whether the encoder's description lists a state tensor: each consumer
    // then gets an encoder state of its own, which carries the encoder's
    // context instead of the channel and time caches. Read from the encoder
    // once, when the set is made.
    bool encoderIsStateful() const { return encoderIsStateful_; }
    const NemotronMultilingualStreamingConfig& config() const { return config_; }
    const std::shared_ptr<const NemotronMultilingualTokenizer>& tokenizer() const {
        return tokenizer_;
    }
    // The configuration of every model except the batched joint.
    const ml::MLModelConfiguration& mlConfiguration() const { return mlConfiguration_; }

private:
    Models models_;
    bool encoderIsStateful_;
    NemotronMultilingualStreamingConfig config_;
    std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer_;
    ml::MLModelConfiguration mlConfiguration_;
};

} // namespace kestrune
