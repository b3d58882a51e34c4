#include "WhisperAbortToken.h"

namespace velmora {

WhisperAbortToken::WhisperAbortToken() : flag_(std::make_unique<std::atomic<std::int32_t>>(0)) {}

void WhisperAbortToken::abort() noexcept {
    // The flag only ever changes from 0 to 1 and guards no other data.
    flag_->store(1, std::memory_order_relaxed);
}

bool WhisperAbortToken::isAborted() const noexcept {
    return flag_->load(std::memory_order_relaxed) != 0;
}

void* WhisperAbortToken::flagAddress() const noexcept {
    return flag_.get();
}

bool whisperAbortCallback(void* flag) {
    return flag != nullptr && static_cast<const std::atomic<std::int32_t>*>(flag)->load(
                                  std::memory_order_relaxed) != 0;
}

} // namespace velmora
