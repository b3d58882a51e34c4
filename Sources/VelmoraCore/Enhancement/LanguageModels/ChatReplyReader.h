#pragma once

#include "VelmoraCore/Providers/ProviderHTTPRequest.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <qcoro/qcorotask.h>

#include <stop_token>

namespace velmora {

class ProviderHTTPTransport;

// What the language-model chat clients share: the exchange with its status
// rule, and reading the answer out of the reply's JSON.
namespace ChatReplyReader {

// Sends request and reads the answer as JSON. An answer with a status other
// than 200 is not read: it is logged as "AI API error from <provider>: HTTP
// <status>" and fails with AIEnhancementError::apiError naming only the
// provider and the status. A body that is no JSON fails with JsonReadError;
// transport failures come through unchanged.
QCoro::Task<QJsonValue> fetchJson(ProviderHTTPTransport& transport, ProviderHTTPRequest request,
                                  QString providerName, std::stop_token stopToken);

// One step of the path to the answer; each fails with
// AIEnhancementError::invalidResponse when the value is missing or of
// another type.
QJsonObject requireObject(const QJsonValue& value);
QJsonArray requireArray(const QJsonValue& value);
// The first element of a non-empty array.
QJsonValue requireFirst(const QJsonArray& array);
QString requireString(const QJsonValue& value);

} // namespace ChatReplyReader
} // namespace velmora
