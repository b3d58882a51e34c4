#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace velmora {

// Asks one running decode to stop. whisper.cpp polls the token's flag from its
// worker threads through whisperAbortCallback; abort() may be called from any
// thread, any number of times. The flag goes from clear to set once and never
// back, so a token serves one decode.
class WhisperAbortToken {
public:
    WhisperAbortToken();
    WhisperAbortToken(const WhisperAbortToken&) = delete;
    WhisperAbortToken& operator=(const WhisperAbortToken&) = delete;

    void abort() noexcept;
    bool isAborted() const noexcept;

    // The address of the flag, handed to whisper.cpp as the abort callback's
    // user data. Stays valid as long as the token exists.
    void* flagAddress() const noexcept;

private:
    // Allocated on its own so its address never changes.
    std::unique_ptr<std::atomic<std::int32_t>> flag_;
};

// whisper.cpp's abort callback: true when `flag` is the flag address of a
// token that has been aborted; false for a clear token and for a null
// address.
bool whisperAbortCallback(void* flag);

} // namespace velmora
