#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/Shared/Text/ParakeetVocabulary.h"

#include <memory>
#include <optional>
#include <utility>

namespace kestrune {

// One loaded language pack: preprocessor, the encoder chosen at load time,
// decoder, the joint when the pack has one, the configuration, the
// vocabulary and the pack's blank id. Never changed once built; copies share
// the models and the vocabulary.
class ParakeetLanguageModelSet {
public:
    ParakeetLanguageModelSet(ml::MLModel preprocessor, ml::MLModel encoder, ml::MLModel decoder,
                             std::optional<ml::MLModel> joint,
                             ml::MLModelConfiguration configuration, ParakeetVocabulary vocabulary,
                             int blankId)
        : preprocessor_(std::move(preprocessor))
        , encoder_(std::move(encoder))
        , decoder_(std::move(decoder))
        , joint_(std::move(joint))
        , configuration_(configuration)
        , vocabulary_(std::make_shared<const ParakeetVocabulary>(std::move(vocabulary)))
        , blankId_(blankId) {}

    const ml::MLModel& preprocessor() const { return preprocessor_; }
    const ml::MLModel& encoder() const { return encoder_; }
    const ml::MLModel& decoder() const { return decoder_; }
    const std::optional<ml::MLModel>& joint() const { return joint_; }
    const ml::MLModelConfiguration& configuration() const { return configuration_; }
    const ParakeetVocabulary& vocabulary() const { return *vocabulary_; }
    int blankId() const { return blankId_; }

private:
    ml::MLModel preprocessor_;
    ml::MLModel encoder_;
    ml::MLModel decoder_;
    std::optional<ml::MLModel> joint_;
    ml::MLModelConfiguration configuration_;
    std::shared_ptr<const ParakeetVocabulary> vocabulary_;
    int blankId_;
};

} // namespace kestrune
