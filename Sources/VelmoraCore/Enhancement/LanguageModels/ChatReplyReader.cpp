/*
 * Runs a chat exchange up to the parsed JSON and offers small checks that callers nest to walk
 * down to the answer. The status decides first: the body is read and parsed only after a 200. Each
 * check either returns the typed value or throws, so a nested chain stops at its first mismatch.
 */
#include "ChatReplyReader.h"

#include "VelmoraCore/Enhancement/AIEnhancementError.h"
#include "VelmoraCore/Enhancement/AIEnhancementLog.h"
#include "VelmoraCore/Providers/ProviderErrorSanitizer.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Support/JsonMemberReader.h"

#include <memory>
#include <utility>

namespace velmora::ChatReplyReader {
namespace {

// Other 2xx codes count as failures too, for example 204, which carries no body to parse.
constexpr int successStatus = 200;

} // namespace

QCoro::Task<QJsonValue> fetchJson(ProviderHTTPTransport& transport, ProviderHTTPRequest request,
                                  QString providerName, std::stop_token stopToken) {
    // Held in the coroutine's frame, so the stream outlives the wait for its body below.
    const std::unique_ptr<ProviderHTTPStream> stream =
        co_await transport.open(std::move(request), stopToken);
    const int statusCode = stream->statusCode();
    if (statusCode != successStatus) {
        qCCritical(lcAIEnhancement).noquote()
            << QStringLiteral("AI API error from %1: HTTP %2")
                   .arg(providerName, QString::number(statusCode));
        throw AIEnhancementError::apiError(
            ProviderErrorSanitizer::safeHTTPMessage(providerName, statusCode));
    }
    const QByteArray body = co_await stream->readAll();
    co_return JsonMemberReader::parseDocument(body);
}

QJsonObject requireObject(const QJsonValue& value) {
    if (!value.isObject()) {
        throw AIEnhancementError::invalidResponse();
    }
    return value.toObject();
}

QJsonArray requireArray(const QJsonValue& value) {
    if (!value.isArray()) {
        throw AIEnhancementError::invalidResponse();
    }
    return value.toArray();
}

// The check comes first because first() must not be called on an empty array.
QJsonValue requireFirst(const QJsonArray& array) {
    if (array.isEmpty()) {
        throw AIEnhancementError::invalidResponse();
    }
    return array.first();
}

// A JSON null or a missing member fails here, while an empty string is a valid answer and passes.
QString requireString(const QJsonValue& value) {
    if (!value.isString()) {
        throw AIEnhancementError::invalidResponse();
    }
    return value.toString();
}

} // namespace velmora::ChatReplyReader
