#pragma once

#include "VelmoraCore/Account/Service/DantrelAPIError.h"
#include "VelmoraCore/Support/JsonReadError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velmora {

class ProviderHTTPTransport;

// A small JSON client of the maker's service. Every request asks "Accept:
// application/json", carries "Authorization: Bearer <token>" when the token
// provider answers one, and times out after 60 s without progress. Statuses
// from 400 on become DantrelAPIError, with the service's error body read for
// its message; every other failure is one DantrelAPIError too. Never
// retries, never logs. Immutable; runs its requests on the main thread,
// where the transport lives.
class DantrelAPIClient {
public:
    // The bearer token for the next request; none sends none.
    using TokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;

    // transport: not owned; outlives the client's requests.
    DantrelAPIClient(QUrl baseURL, TokenProvider tokenProvider, ProviderHTTPTransport& transport);

    const QUrl& baseURL() const { return baseURL_; }

    // GET of path (appended to the base address); the reply decoded by
    // Reply::decode(const QByteArray&), which throws JsonReadError.
    template <typename Reply>
    QCoro::Task<Reply> get(QString path) const {
        const QByteArray data = co_await send(std::move(path), QByteArrayLiteral("GET"), {});
        co_return decodeReply<Reply>(data);
    }

    // POST of path with the JSON body.
    template <typename Reply>
    QCoro::Task<Reply> post(QString path, QJsonObject body) const {
        const QByteArray data =
            co_await send(std::move(path), QByteArrayLiteral("POST"), std::move(body));
        co_return decodeReply<Reply>(data);
    }

    // Throws the DantrelAPIError of a status from 400 on; returns otherwise.
    static void checkStatus(int status, const QByteArray& data);

private:
    // The reply bytes of a request with a status below 400.
    QCoro::Task<QByteArray> send(QString path, QByteArray method,
                                 std::optional<QJsonObject> body) const;

    template <typename Reply>
    static Reply decodeReply(const QByteArray& data) {
        try {
            return Reply::decode(data);
        } catch (const JsonReadError& error) {
            throw DantrelAPIError::decoding(error.description());
        }
    }

    QUrl baseURL_;
    TokenProvider tokenProvider_;
    ProviderHTTPTransport* transport_;
};

} // namespace velmora
