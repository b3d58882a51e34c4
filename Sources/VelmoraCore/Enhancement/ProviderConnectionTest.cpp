/*
 * Tries out a provider and key with one small chat request and turns the outcome into a latency or
 * a message. run reads the base URL and default model from the configuration, then awaits
 * testAPICall, which has request build the HTTP message, sends it and judges the status. Failures
 * travel as exceptions up to run, which makes them text for the user. The object must outlive a
 * running task, because members are used again after the await.
 */
#include "ProviderConnectionTest.h"

#include "VelmoraCore/Enhancement/AIEnhancementError.h"
#include "VelmoraCore/Enhancement/LanguageModels/AnthropicMessagesClient.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/AIProvider.h"
#include "VelmoraCore/Providers/AIProviderRuntimeConfiguration.h"
#include "VelmoraCore/Providers/ProviderErrorSanitizer.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Support/ExceptionDescription.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>
#include <utility>

namespace velmora {
namespace {

// Compared for equality, so another 2xx status such as 204 counts as a failure too.
constexpr int acceptedStatus = 200;

// Shared by both request forms, so each provider gets the same single user message.
QJsonArray promptMessages() {
    return QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                  {QStringLiteral("content"), ProviderConnectionTest::prompt}}};
}

QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

const QByteArray contentTypeHeader = QByteArrayLiteral("Content-Type");
const QByteArray jsonType = QByteArrayLiteral("application/json");

} // namespace

QString ProviderConnectionTest::Result::text() const {
    // The presence of the latency decides, not its size: an answer within the first millisecond
    // reads "Connected (0ms)" and is still a success.
    if (latencyMilliseconds) {
        return QStringLiteral("Connected (%1ms)").arg(*latencyMilliseconds);
    }
    return failureMessage;
}

ProviderConnectionTest::ProviderConnectionTest(ProviderHTTPTransport& transport,
                                               ProviderEndpoints endpoints,
                                               std::shared_ptr<UserDefaultsStore> defaults)
    : transport_(transport), endpoints_(std::move(endpoints)), defaults_(std::move(defaults)) {}

std::optional<ProviderHTTPRequest> ProviderConnectionTest::request(AIProvider provider,
                                                                   const QString& baseURL,
                                                                   const QString& apiKey,
                                                                   const QString& model) const {
    // Building is kept apart from sending, so the request can be inspected without touching the
    // network.
    ProviderHTTPRequest built;
    built.method = QByteArrayLiteral("POST");
    built.timeout = timeout;
    // This branch takes its host from endpoints_ and ignores baseURL, so the argument has no
    // effect for Anthropic.
    if (provider == AIProvider::anthropic) {
        const std::optional<QUrl> url = ProviderHTTPTransport::urlFromText(
            endpoints_.anthropic + QStringLiteral("/v1/messages"));
        if (!url) {
            return std::nullopt;
        }
        built.url = *url;
        built.headers = {
            {contentTypeHeader, jsonType},
            // Sent also when empty: the provider answers for a missing key.
            {QByteArrayLiteral("x-api-key"), apiKey.toUtf8()},
            {QByteArrayLiteral("anthropic-version"), AnthropicMessagesClient::apiVersion.toUtf8()},
        };
        // QJsonObject keeps its keys sorted, so the order in which they are listed here does not
        // shape the body.
        built.body = json({{QStringLiteral("model"), model},
                           {QStringLiteral("max_tokens"), maxTokens},
                           {QStringLiteral("messages"), promptMessages()}});
        return built;
    }
    // Joined as text: a base ending in "/" keeps its slash.
    const std::optional<QUrl> url =
        ProviderHTTPTransport::urlFromText(baseURL + QStringLiteral("/chat/completions"));
    if (!url) {
        return std::nullopt;
    }
    built.url = *url;
    built.headers = {{contentTypeHeader, jsonType}};
    // Without a key the Authorization header is left out altogether, rather than sent as a bare
    // "Bearer ", so a server that needs no key can be asked.
    if (!apiKey.isEmpty()) {
        built.headers.append(
            {QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + apiKey.toUtf8()});
    }
    built.body = json({{QStringLiteral("model"), model},
                       {QStringLiteral("messages"), promptMessages()},
                       {QStringLiteral("max_tokens"), maxTokens},
                       {QStringLiteral("temperature"), 0}});
    return built;
}

QCoro::Task<QString> ProviderConnectionTest::testAPICall(AIProvider provider, QString baseURL,
                                                         QString apiKey, QString model) const {
    // The parameters are taken by value and so live in the coroutine's frame; references to the
    // caller's strings could dangle once the coroutine suspends.
    std::optional<ProviderHTTPRequest> built = request(provider, baseURL, apiKey, model);
    if (!built) {
        throw AIEnhancementError::apiError(provider == AIProvider::anthropic
                                               ? QStringLiteral("Invalid Anthropic API URL")
                                               : QStringLiteral("Invalid base URL: ") + baseURL);
    }
    // Only the status is wanted: the stream goes, body unread, with this scope.
    const std::unique_ptr<ProviderHTTPStream> stream = co_await transport_.open(std::move(*built));
    // The status is copied out while the stream is still held; it is all that the judgement below
    // needs.
    const int statusCode = stream->statusCode();
    // The error is made from the provider's raw name and the status alone, so nothing from the
    // answer can slip into the message.
    if (statusCode != acceptedStatus) {
        throw AIEnhancementError::apiError(
            ProviderErrorSanitizer::safeHTTPMessage(toRawValue(provider), statusCode));
    }
    co_return QStringLiteral("OK");
}

QCoro::Task<ProviderConnectionTest::Result> ProviderConnectionTest::run(AIProvider provider,
                                                                        QString apiKey) const {
    // Taken before the configuration is read, so that time is part of the reported latency as
    // well. Both readings must come from the same clock.
    const ContinuousClock::Instant start = transport_.clock().now();
    const QString baseURL =
        AIProviderRuntimeConfiguration::baseURL(provider, *defaults_, endpoints_);
    const QString model = defaultModel(provider, AppPreferences(defaults_));
    Result result;
    try {
        QCoro::Task<QString> exchange = testAPICall(provider, baseURL, apiKey, model);
        co_await std::move(exchange);
        // Reached only when testAPICall did not throw, that is, after a 200. An exception skips
        // the assignment below, so the latency stays empty and succeeded() is false.
        const auto elapsed = transport_.clock().now() - start;
        // The cast cuts off fractions: 412.9 ms becomes 412.
        result.latencyMilliseconds =
            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    } catch (...) {
        // Exceptions of every type end here, transport failures and cancellation included, and
        // become the message that text() shows.
        result.failureMessage = describeException(std::current_exception());
    }
    co_return result;
}

} // namespace velmora
