#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/Shared/Concurrency/Channel.h"
#include "PocketTtsAudioFrame.h"
#include "PocketTtsConstantsBundle.h"
#include "PocketTtsFp16Snapshot.h"
#include "PocketTtsGenerationModels.h"
#include "PocketTtsKVCacheState.h"
#include "PocketTtsLanguage.h"
#include "PocketTtsMimiKeys.h"
#include "PocketTtsMimiState.h"
#include "PocketTtsSeededRNG.h"
#include "PocketTtsStateModels.h"
#include "PocketTtsVoiceData.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kestrune {

class PocketTtsStateEngine;

// A long-lived synthesis session with one voice: texts go in one by one as
// they become available, and one continuous stream of frames comes out.
// Every text is an utterance, cut into chunks that are spoken in order; the
// voice conditioning is prepared once, while the Mimi decoder's state and
// the noise generator run on across chunks and utterances.
//
// Generation runs on the session's own thread, started once by start().
// Either path is chosen by what the set-up filled in: the separate models
// with caches passed in and out (`models` and `voiceKVSnapshot`), or the
// stateful model driven through a PocketTtsStateEngine (`stateModels`).
// Thread-safe. Destroying a session cancels it and waits for its thread.
class PocketTtsSession {
public:
    struct Setup {
        PocketTtsConstantsBundle constants;
        // Key-value path: the separate models and keys (the Mimi fields are
        // those below) and the caches after the voice, a read-only template
        // copied for every chunk.
        std::optional<PocketTtsSynthesizer::GenerationModels> models;
        std::optional<PocketTtsSynthesizer::KVCacheState> voiceKVSnapshot;
        // Stateful path: the model's two functions and the voice, prepared
        // on the first chunk.
        std::optional<PocketTtsStateModels> stateModels;
        std::optional<PocketTtsVoiceData> stateVoiceData;
        ml::MLModel mimiModel;
        PocketTtsMimiKeys mimiKeys;
        PocketTtsSynthesizer::MimiState mimiState;
        // The [32] BOS embedding array (key-value path).
        ml::MLMultiArray bosEmb;
        SeededRNG rng;
        float temperature = 0;
        PocketTtsLanguage language = PocketTtsLanguage::english;
        std::int64_t maxTokensPerChunk = 0;
    };

    explicit PocketTtsSession(Setup setup);
    ~PocketTtsSession();
    PocketTtsSession(const PocketTtsSession&) = delete;
    PocketTtsSession& operator=(const PocketTtsSession&) = delete;

    // The frames, for one reader. Each frame carries its utterance index
    // and its chunk and step within that utterance. The stream ends after
    // finish() once every text is spoken, or after cancel(); an error ends
    // it after the frames already made. Closing it stops the session as
    // cancel() does, at its next step, chunk or text (an idle session ends
    // at its next text, finish() or cancel(), or when destroyed).
    Channel<PocketTtsSynthesizer::AudioFrame> frames() const { return frames_; }

    // Queues the text as one utterance without waiting; ignored once the
    // queue is closed (after finish(), cancel() or the end of the stream).
    void enqueue(std::string text);
    // Closes the queue: queued texts are still spoken, then frames end.
    void finish();
    // Stops at the next step, chunk or text (a model call in progress
    // completes), drops queued texts, ends the frames without error and
    // returns once generation has stopped.
    void cancel();
    // Starts generation; false (and nothing done) when already started.
    bool start();

private:
    void generateLoop();
    void generateChunk(const std::string& text, bool isMidSentence, std::int64_t chunkIndex,
                       std::int64_t chunkCount, std::int64_t utteranceIndex);
    void generateChunkStateful(const std::string& text, bool isMidSentence, std::int64_t chunkIndex,
                               std::int64_t chunkCount, std::int64_t utteranceIndex);
    PocketTtsStateEngine& stateEngine();
    const PocketTtsFp16Snapshot& stateVoiceFp16Snapshot(PocketTtsStateEngine& engine);
    // Whether cancel() was asked for or the reader closed the frames.
    bool isCancelled() const;
    void emit(std::vector<float> samples, std::int64_t frameIndex, std::int64_t chunkIndex,
              std::int64_t chunkCount, std::int64_t utteranceIndex) const;

    // Touched only by the generation thread once started.
    Setup setup_;
    // Key-value path: where every chunk's caches start, refilled from the
    // voice template before each chunk.
    std::optional<PocketTtsSynthesizer::KVCacheState> workingCache_;
    std::unique_ptr<PocketTtsStateEngine> stateEngine_;
    std::optional<PocketTtsFp16Snapshot> stateVoiceSnapshot_;

    const Channel<std::string> texts_;
    const Channel<PocketTtsSynthesizer::AudioFrame> frames_;
    std::atomic<bool> cancelRequested_{false};
    std::mutex threadMutex_;
    std::thread generationThread_;
    bool started_ = false;
};

} // namespace kestrune
