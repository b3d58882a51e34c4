#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace velmora {

// One chat request to a language model: a system instruction and one user
// message, answered in a single reply without streaming.
struct ChatCompletionRequest {
    QString model;
    QString systemPrompt;
    QString userMessage;
    // The reply's length bound and sampling temperature as sent; no
    // temperature leaves the member out of the request.
    int maxTokens = 2048;
    std::optional<double> temperature = 0.0;
    // The longest the exchange may go without progress.
    std::chrono::nanoseconds timeout = std::chrono::seconds(30);

    bool operator==(const ChatCompletionRequest&) const = default;
};

} // namespace velmora
