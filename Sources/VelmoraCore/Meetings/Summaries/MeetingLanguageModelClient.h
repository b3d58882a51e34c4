#pragma once

#include "VelmoraCore/Enhancement/AIEnhancementError.h"
#include "VelmoraCore/Meetings/Summaries/MeetingLanguageModelRequest.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCore/Providers/ProviderEndpoints.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>

namespace velmora {

class ProviderHTTPTransport;
class UserDefaultsStore;

// What the meeting summary and entity extractions share when they ask a
// language model: the cloud consent, the one-shot request over the chat
// client of the provider's protocol (Anthropic's messages API for Anthropic,
// the OpenAI-compatible chat completions for every other provider, the local
// server included), and reading the model's JSON out of its reply. Holds
// nothing between requests; it must outlive the tasks it returns. Main
// thread only.
class MeetingLanguageModelClient {
public:
    // The endpoint text forms no URL.
    class InvalidURLError : public std::runtime_error {
    public:
        InvalidURLError() : std::runtime_error("Invalid API URL") {}
    };

    // The data categories a meeting request names in its consent check.
    static inline const QStringList consentDataCategories{
        QStringLiteral("meeting transcript text"), QStringLiteral("meeting summary context")};
    // A request gives up after this long without progress.
    static constexpr std::chrono::seconds defaultTimeout{60};
    // The names a failed status is reported under.
    static inline const QString anthropicProviderName = QStringLiteral("Anthropic");
    static inline const QString compatibleProviderName = QStringLiteral("AI provider");

    // defaults: where the local server's address and model are read;
    // endpoints: the cloud providers' hosts (their real hosts by default).
    MeetingLanguageModelClient(ProviderHTTPTransport& transport,
                               std::shared_ptr<UserDefaultsStore> defaults,
                               ProviderEndpoints endpoints = {},
                               std::chrono::nanoseconds timeout = defaultTimeout);

    // The model's reply text. A cloud provider needs the "ai_text"
    // acknowledgement at the current version first (CloudProviderConsentError,
    // nothing sent). One POST with "max_tokens" 2048 and the client's
    // timeout, no retry. Fails with InvalidURLError, AIEnhancementError
    // (apiError with the status message for a status other than 200,
    // invalidResponse for a reply without the model's text), JsonReadError
    // (a reply that is no JSON) and NetworkError.
    QCoro::Task<QString> reply(MeetingLanguageModelRequest request,
                               CloudProviderConsent consent) const;

    // The reply trimmed; when it then begins with three backticks, its
    // lines without the first and the last, trimmed again. Nothing else is
    // searched for: text around the JSON stays.
    static QString extractJSON(const QString& reply);

    // The description of a failure of reply() in the words of the caller's
    // error type, which offers apiError(message), invalidURL() and
    // parseError(); any other failure keeps its own description.
    template <typename Error>
    static QString failureDescription(const std::exception& failure) {
        if (dynamic_cast<const InvalidURLError*>(&failure) != nullptr) {
            return Error::invalidURL().message();
        }
        if (const auto* replyError = dynamic_cast<const AIEnhancementError*>(&failure)) {
            return replyError->errorCase() == AIEnhancementError::Case::apiError
                       ? Error::apiError(replyError->payloadText()).message()
                       : Error::parseError().message();
        }
        return QString::fromUtf8(failure.what());
    }

private:
    ProviderHTTPTransport& transport_;
    std::shared_ptr<UserDefaultsStore> defaults_;
    ProviderEndpoints endpoints_;
    std::chrono::nanoseconds timeout_;
};

} // namespace velmora
