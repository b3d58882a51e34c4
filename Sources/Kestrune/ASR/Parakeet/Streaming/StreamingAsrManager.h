#pragma once

#include "Kestrune/Shared/Audio/AudioPCMBuffer.h"

#include <functional>
#include <string>

namespace kestrune {

// The interface of the package's streaming recognizers: audio goes in as PCM
// buffers of any format, text comes out as a growing partial transcript and
// a final transcript.
//
// Expected calling order: create, loadModels(), optionally
// setPartialTranscriptCallback(), then appendAudio() and
// processBufferedAudio() as audio arrives, then finish(); afterwards reset()
// (or simply more audio) for the next utterance, or cleanup().
//
// Every implementer is thread-safe in the same way. Loading, processing,
// finishing, resetting and cleaning up are serialized by one processing
// mutex (a ProcessingMutex); the pending samples sit behind a short lock of
// their own (a PendingSampleBuffer), so appendAudio() from an audio thread
// never waits for an inference. The partial-transcript callback runs on the
// thread that is processing, inside the processing call, and must return
// quickly; calling a processing operation of the same engine from it fails
// with ReentrantCallError.
class StreamingAsrManager {
public:
    // Takes the whole transcript so far; may be called from any thread.
    using PartialTranscriptCallback = std::function<void(const std::string& transcript)>;

    virtual ~StreamingAsrManager() = default;

    // Names the model and its chunk size; fixed per engine and available
    // before anything is loaded.
    virtual std::string displayName() const = 0;

    // Makes the engine ready with its defaults: finds its model folder in
    // the package's model cache, downloads the repository when a required
    // file is missing, loads the models and the vocabulary and creates the
    // initial stream state.
    virtual void loadModels() = 0;

    // Converts the buffer to 16 kHz mono float samples and appends them to
    // the pending samples. Runs no model. A conversion failure is passed on
    // and nothing is appended.
    virtual void appendAudio(const AudioPCMBuffer& buffer) = 0;

    // Recognizes every complete chunk (or window) of the pending samples,
    // removes the consumed samples and keeps the incomplete rest. Does
    // nothing with less than one chunk pending.
    virtual void processBufferedAudio() = 0;

    // Processes what is still pending and returns the final transcript.
    virtual std::string finish() = 0;

    // Back to the start of a new stream: pending samples, tokens, timings,
    // counters and the models' recurrent and cache state are cleared; the
    // models, the vocabulary and the callbacks stay.
    virtual void reset() = 0;

    // reset(), then releases the models, the vocabulary and the state
    // arrays; the engine must be loaded again before further recognition.
    // Failures are logged, never thrown.
    virtual void cleanup() noexcept = 0;

    // Stores the callback, replacing any earlier one.
    virtual void setPartialTranscriptCallback(PartialTranscriptCallback callback) = 0;

    // The current transcript; empty while no vocabulary is loaded.
    virtual std::string getPartialTranscript() const = 0;

protected:
    StreamingAsrManager() = default;
    StreamingAsrManager(const StreamingAsrManager&) = default;
    StreamingAsrManager& operator=(const StreamingAsrManager&) = default;
};

} // namespace kestrune
