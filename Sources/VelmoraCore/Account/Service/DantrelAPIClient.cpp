/*
 * Sends JSON requests and turns the outcome into reply bytes or a DantrelAPIError. The get and
 * post templates both go through send, which builds the request, awaits the token, awaits the
 * transport and then has checkStatus judge the status. Only bytes that pass reach the templates'
 * decoder.
 */
#include "DantrelAPIClient.h"

#include "VelmoraCore/Account/Service/DantrelServerErrorPayload.h"
#include "VelmoraCore/Account/Service/DantrelServiceURL.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Support/NetworkError.h"

#include <QJsonDocument>

#include <utility>

namespace velmora {
namespace {
const QString rateLimitedCode = QStringLiteral("rate_limited");
const QByteArray jsonType = QByteArrayLiteral("application/json");
} // namespace

DantrelAPIClient::DantrelAPIClient(QUrl baseURL, TokenProvider tokenProvider,
                                   ProviderHTTPTransport& transport)
    : baseURL_(std::move(baseURL))
    , tokenProvider_(std::move(tokenProvider))
    , transport_(&transport) {}

void DantrelAPIClient::checkStatus(int status, const QByteArray& data) {
    // Everything below 400 passes, redirects included, so a 304 body would go on to the decoder.
    if (status < 400) {
        return;
    }
    // A body that cannot be decoded becomes an empty payload, so the status still decides which
    // error is thrown.
    const DantrelServerErrorPayload payload =
        DantrelServerErrorPayload::decode(data).value_or(DantrelServerErrorPayload{});
    if (status == 401) {
        throw DantrelAPIError::unauthorized(payload.message);
    }
    if (status == 429) {
        // The service's message is used only when its code confirms the rate limit. A 429 with
        // another code gets the default text, even if the body has a message.
        if (payload.code == rateLimitedCode) {
            throw DantrelAPIError::rateLimited(
                payload.message.value_or(DantrelAPIError::rateLimitedDefaultMessage));
        }
        throw DantrelAPIError::rateLimited(DantrelAPIError::rateLimitedDefaultMessage);
    }
    throw DantrelAPIError::server(status, payload.message);
}

// The parameters are taken by value so that they live in the coroutine across its suspensions. The
// client itself must outlive the task, which reads transport_ after awaiting the token.
QCoro::Task<QByteArray> DantrelAPIClient::send(QString path, QByteArray method,
                                               std::optional<QJsonObject> body) const {
    ProviderHTTPRequest request{.method = std::move(method),
                                .url = DantrelServiceURL::appending(baseURL_, path),
                                .headers = {{QByteArrayLiteral("Accept"), jsonType}},
                                .body = {}};
    // An empty object still counts as a body and is sent as "{}"; only an absent one leaves out
    // Content-Type.
    if (body) {
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
        request.headers.append(std::pair(QByteArrayLiteral("Content-Type"), jsonType));
    }
    // An empty std::function means that requests go out without authorization; calling it would
    // throw.
    if (tokenProvider_) {
        QCoro::Task<std::optional<QString>> asking = tokenProvider_();
        const std::optional<QString> token = co_await std::move(asking);
        if (token) {
            request.headers.append(
                std::pair(QByteArrayLiteral("Authorization"), "Bearer " + token->toUtf8()));
        }
    }
    ProviderHTTPResponse response;
    try {
        QCoro::Task<ProviderHTTPResponse> sending = transport_->send(std::move(request));
        response = co_await std::move(sending);
    } catch (const PlatformError& failure) {
        throw DantrelAPIError::transport(failure.description());
    }
    // This must come before checkStatus, which would let 0 pass as a status below 400.
    if (response.statusCode == 0) {
        throw DantrelAPIError::invalidResponse();
    }
    checkStatus(response.statusCode, response.body);
    co_return response.body;
}

} // namespace velmora
