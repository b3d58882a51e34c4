#pragma once

#include "VelmoraCore/Engines/TranscriptionResult.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <optional>
#include <stop_token>

namespace velmora {

// What every speech-to-text engine offers: turn one audio file into a
// transcript.
//
// An engine is built per use with its configuration (model, key, consent) and
// must outlive the tasks it returns. Every failure is thrown: a
// TranscriptionError carries the text the interface shows; CancellationError
// (the stop token was triggered) and other errors pass through unchanged.
//
// A subclass that overrides transcribe adds `using TranscriptionEngine::transcribe;`
// so the convenience overload stays visible on it. Inside a coroutine,
// co_return a local or a temporary: QCoro moves from a non-const lvalue it is
// given, so `co_return member_;` would empty the member.
class TranscriptionEngine {
public:
    virtual ~TranscriptionEngine() = default;

    // language is a resolved code (TranscriptionLanguageResolver) or absent
    // for automatic detection.
    virtual QCoro::Task<TranscriptionResult> transcribe(std::filesystem::path audioFile,
                                                        std::optional<QString> language,
                                                        std::stop_token stopToken) = 0;

    // Automatic language detection.
    QCoro::Task<TranscriptionResult> transcribe(std::filesystem::path audioFile,
                                                std::stop_token stopToken = {});

protected:
    TranscriptionEngine() = default;
    TranscriptionEngine(const TranscriptionEngine&) = default;
    TranscriptionEngine& operator=(const TranscriptionEngine&) = default;
};

} // namespace velmora
