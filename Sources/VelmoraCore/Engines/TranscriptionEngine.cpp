/*
 * Forwards the convenience overload to the subclass's virtual transcribe with no language,
 * returning that task without a coroutine of its own.
 */
#include "TranscriptionEngine.h"

#include <utility>

namespace velmora {

QCoro::Task<TranscriptionResult> TranscriptionEngine::transcribe(std::filesystem::path audioFile,
                                                                 std::stop_token stopToken) {
    return transcribe(std::move(audioFile), std::nullopt, std::move(stopToken));
}

} // namespace velmora
