#pragma once

#include "VelmoraCore/Engines/Whisper/WhisperSampleDecoder.h"

#include <memory>

namespace velmora {

// Decodes with whisper.cpp through a loaded WhisperContext, on a worker
// thread, with timestamps, a watchdog on the given clock and the stop token
// aborting the decode at whisper.cpp's next poll.
class WhisperContextSampleDecoder final : public WhisperSampleDecoder {
public:
    WhisperContextSampleDecoder(std::shared_ptr<WhisperContext> context, ContinuousClock& clock);

    QCoro::Task<WhisperContext::TranscriptionOutput> decode(std::span<const float> samples,
                                                            std::optional<QString> language,
                                                            WhisperAdvancedParams advanced,
                                                            ContinuousClock::Duration timeout,
                                                            std::stop_token stopToken) override;

private:
    std::shared_ptr<WhisperContext> context_;
    ContinuousClock& clock_;
};

} // namespace velmora
