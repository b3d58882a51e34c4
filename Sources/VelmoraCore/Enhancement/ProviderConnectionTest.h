#pragma once

#include "VelmoraCore/Providers/ProviderEndpoints.h"
#include "VelmoraCore/Providers/ProviderHTTPRequest.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace velmora {

enum class AIProvider;
class ProviderHTTPTransport;
class UserDefaultsStore;

// Checks that a language-model provider accepts a key: one tiny chat request
// with a fixed prompt and no user content, to the provider's default model,
// timed from start to answer. Only HTTP 200 counts as accepted, and the
// answer's body is never read, so no provider text reaches the user or a
// log. Nothing here logs. Anthropic is asked through its messages API,
// every other provider (the local server too) through chat completions.
// Main thread only, like the transport.
class ProviderConnectionTest {
public:
    static inline const QString prompt = QStringLiteral("Reply with exactly: OK");
    static constexpr int maxTokens = 4;
    // The longest the exchange may go without progress.
    static constexpr std::chrono::seconds timeout{10};

    // How one test ended.
    struct Result {
        // Whole milliseconds from start to answer; none for a failure.
        std::optional<qint64> latencyMilliseconds;
        // What went wrong, as the user reads it; empty for a success.
        QString failureMessage;

        bool succeeded() const { return latencyMilliseconds.has_value(); }
        // "Connected (412ms)" for a success; the failure message otherwise.
        QString text() const;

        bool operator==(const Result&) const = default;
    };

    // The requests go out through transport (timed on its clock), to the
    // hosts of endpoints; the local server's address and model come from
    // defaults. The transport must outlive every test started.
    ProviderConnectionTest(ProviderHTTPTransport& transport, ProviderEndpoints endpoints,
                           std::shared_ptr<UserDefaultsStore> defaults);

    // Tests provider with apiKey (may be empty) against its configured base
    // URL and default model; never throws.
    QCoro::Task<Result> run(AIProvider provider, QString apiKey) const;

    // The exchange alone: returns "OK" when the provider answered 200.
    // Throws AIEnhancementError::apiError "Invalid base URL: <base>" (or
    // "Invalid Anthropic API URL") when the endpoint forms no URL, nothing
    // sent; AIEnhancementError::apiError with the provider's name and status
    // for any other status (0 for an answer without one); transport failures
    // (NetworkError, CancellationError) unchanged.
    QCoro::Task<QString> testAPICall(AIProvider provider, QString baseURL, QString apiKey,
                                     QString model) const;

    // The request testAPICall sends; none when its endpoint forms no URL.
    std::optional<ProviderHTTPRequest> request(AIProvider provider, const QString& baseURL,
                                               const QString& apiKey, const QString& model) const;

private:
    ProviderHTTPTransport& transport_;
    ProviderEndpoints endpoints_;
    std::shared_ptr<UserDefaultsStore> defaults_;
};

} // namespace velmora
