// Speech start and end events for a stream fed chunk by chunk.

#include "VadManager.h"

#include <algorithm>
#include <cmath>

namespace kestrune {

// Runs the detector on the chunk, then moves the stream between silence and speech with two
// thresholds. The input state is const and stays as it was, so the returned state must go into the
// next call or the chunk is forgotten.
VadStreamResult VadManager::processStreamingChunk(std::span<const float> chunk,
                                                  const VadStreamState& state,
                                                  const VadSegmentationConfig& config,
                                                  bool returnSeconds, int timeResolution) {
    VadResult result = processChunk(chunk, state.modelState);
    const float probability = result.probability;
    const auto count = static_cast<std::int64_t>(chunk.size());
    const std::int64_t processed = state.processedSamples + count;
    const float speechThreshold = config.speechThreshold(config_.defaultThreshold);
    const float silenceThreshold = config.silenceThreshold(config_.defaultThreshold);
    const std::int64_t padding = config.paddingSamples();

    bool triggered = state.triggered;
    std::optional<std::int64_t> tempEndSample = state.tempEndSample;
    std::optional<VadStreamEvent> event;
    // A single chunk at or above the threshold starts speech, and it also cancels a silence that
    // is still being measured.
    if (probability >= speechThreshold) {
        if (!triggered) {
            // Start of the current chunk less the padding, never below 0. For a third chunk of
            // 4096 with 1600 padding: 12288 - 1600 - 4096 = 6592.
            event = VadStreamEvent{VadStreamEvent::Kind::speechStart,
                                   std::max<std::int64_t>(processed - padding - count, 0),
                                   std::nullopt};
            triggered = true;
        }
        tempEndSample.reset();
    } else if (probability < silenceThreshold && triggered) {
        // Only the first quiet chunk sets the mark. Later chunks between the thresholds leave it
        // in place, so the silence goes on being counted through them.
        if (!tempEndSample) {
            tempEndSample = processed;
        }
        // Measured from the end of the first quiet chunk. With 12000 samples required and chunks
        // of 4096, the fourth quiet chunk ends the speech: 3 * 4096 = 12288.
        if (processed - *tempEndSample >= config.minSilenceSamples()) {
            // Start of the first quiet chunk plus the padding, for chunks of equal size. A mark at
            // 40960 gives 40960 + 1600 - 4096 = 38464.
            event = VadStreamEvent{VadStreamEvent::Kind::speechEnd,
                                   std::max<std::int64_t>(*tempEndSample + padding - count, 0),
                                   std::nullopt};
            triggered = false;
            tempEndSample.reset();
        }
    }
    // Between the thresholds (or not a number), and silence outside speech,
    // change nothing.

    if (event && returnSeconds) {
        // The resolution counts decimal places: 1 gives a scale of 10, so 0.412 s becomes 0.4.
        const double scale = std::pow(10.0, timeResolution);
        event->time =
            std::round(static_cast<double>(event->sampleIndex) / sampleRate * scale) / scale;
    }
    return VadStreamResult{
        VadStreamState{std::move(result.outputState), triggered, tempEndSample, processed}, event,
        probability};
}

} // namespace kestrune
