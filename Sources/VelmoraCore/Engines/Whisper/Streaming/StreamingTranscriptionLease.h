#pragma once

#include <QUuid>

#include <mutex>
#include <optional>

namespace velmora {

// Lets at most one live-preview window transcription run at a time,
// including one the engine has already given up on: whoever starts a
// transcription takes the lease first and it is given back only when that
// transcription has really returned. Safe from any thread.
class StreamingTranscriptionLease {
public:
    // One acquisition; a fresh identity each time.
    struct Token {
        QUuid id;

        bool operator==(const Token&) const = default;
    };

    StreamingTranscriptionLease() = default;
    StreamingTranscriptionLease(const StreamingTranscriptionLease&) = delete;
    StreamingTranscriptionLease& operator=(const StreamingTranscriptionLease&) = delete;

    // A new token that now owns the lease; nothing while another holds it.
    std::optional<Token> acquire();
    // Frees the lease when `token` owns it; any other token changes nothing.
    void release(const Token& token);

private:
    std::mutex mutex_;
    std::optional<Token> owner_;
};

} // namespace velmora
