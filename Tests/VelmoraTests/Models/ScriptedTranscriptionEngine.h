/*
 * A transcription engine for tests that passes the audio file and the stop token to a function
 * supplied by the test and returns what that function's task yields.
 */
#pragma once

#include "VelmoraCore/Engines/TranscriptionEngine.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

namespace velmora::test {

// An engine whose answer the test writes.
class ScriptedEngine final : public TranscriptionEngine {
public:
    using Answer = std::function<QCoro::Task<TranscriptionResult>(std::filesystem::path file,
                                                                  std::stop_token stop)>;

    explicit ScriptedEngine(Answer answer) : answer_(std::move(answer)) {}

    using TranscriptionEngine::transcribe;
    // The requested language is ignored. An exception from the answer passes on to whoever awaits
    // the transcription.
    QCoro::Task<TranscriptionResult> transcribe(std::filesystem::path audioFile,
                                                std::optional<QString>,
                                                std::stop_token stop) override {
        QCoro::Task<TranscriptionResult> answering = answer_(std::move(audioFile), stop);
        co_return co_await std::move(answering);
    }

private:
    // Must hold a callable, since calling an empty std::function throws. If it is a lambda
    // coroutine, its captures live in here, so the engine has to outlive a running answer.
    Answer answer_;
};

} // namespace velmora::test
