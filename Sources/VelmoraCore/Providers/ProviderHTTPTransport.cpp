/*
 * Checks a request, hands it to Qt's access manager and wraps the reply in a ProviderHTTPStream.
 * The open call does this and waits for the head; send builds on it and also reads the body.
 * Checks that can fail come before the dispatch, so a refused request leaves no reply behind.
 */
#include "ProviderHTTPTransport.h"

#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Support/NetworkError.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <utility>

namespace velmora {
namespace {

bool isHTTP(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // The host is checked too, because a URL can be valid for QUrl and still name no server.
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// The request's body file, open for reading; the reply takes it over.
std::unique_ptr<QFile> openBodyFile(const std::filesystem::path& path) {
    auto file = std::make_unique<QFile>(QString::fromStdString(path.string()));
    if (!file->open(QIODevice::ReadOnly)) {
        throw PlatformError(QStringLiteral("QFile"), file->error(), file->errorString());
    }
    return file;
}

QNetworkReply* dispatch(QNetworkAccessManager& network, const QNetworkRequest& request,
                        const ProviderHTTPRequest& providerRequest) {
    // A body file wins over the body bytes, whatever the method.
    if (!providerRequest.bodyFile.empty()) {
        std::unique_ptr<QFile> file = openBodyFile(providerRequest.bodyFile);
        QNetworkRequest sized(request);
        // The length comes from the file's size, so it is known before any of the content is read.
        sized.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
        QNetworkReply* const reply =
            network.sendCustomRequest(sized, providerRequest.method, file.get());
        // Qt reads the file while the request goes out, so the file must live as long as the
        // reply; as its child it is deleted with it. Until this line the unique_ptr still owns it.
        file.release()->setParent(reply);
        return reply;
    }
    if (providerRequest.method == "GET" && providerRequest.body.isEmpty()) {
        return network.get(request);
    }
    if (providerRequest.method == "POST") {
        return network.post(request, providerRequest.body);
    }
    // Takes the remaining methods, and also a GET that carries a body, which get() could not send.
    return network.sendCustomRequest(request, providerRequest.method, providerRequest.body);
}

} // namespace

ProviderHTTPTransport& ProviderHTTPTransport::shared() {
    return RootInstance<ProviderHTTPTransport>::installed("ProviderHTTPTransport");
}

ProviderHTTPTransport::ProviderHTTPTransport(QNetworkAccessManager& network, ContinuousClock& clock)
    : network_(network), clock_(clock) {}

std::optional<QUrl> ProviderHTTPTransport::urlFromText(const QString& text) {
    // Strict parsing still accepts a relative text such as "api/tags"; the scheme and host check
    // in open refuses that one.
    QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid()) {
        return std::nullopt;
    }
    return url;
}

QCoro::Task<std::unique_ptr<ProviderHTTPStream>>
ProviderHTTPTransport::open(ProviderHTTPRequest request, std::stop_token stopToken) {
    CancellationError::throwIfStopRequested(stopToken);
    if (!isHTTP(request.url)) {
        throw NetworkError(NetworkError::Code::unsupportedURL);
    }
    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::SameOriginRedirectPolicy);
    for (const auto& [name, value] : std::as_const(request.headers)) {
        // Qt drops a header whose value is null; an empty one is still sent.
        networkRequest.setRawHeader(name, value.isNull() ? QByteArray("") : value);
    }
    // The stream owns the reply from here on. If awaiting the head throws, the unique_ptr destroys
    // the stream and with it the transfer.
    std::unique_ptr<ProviderHTTPStream> stream(
        new ProviderHTTPStream(dispatch(network_, networkRequest, request), clock_, request.timeout,
                               request.maximumResponseBytes, stopToken));
    co_await stream->awaitHead();
    co_return stream;
}

QCoro::Task<ProviderHTTPResponse> ProviderHTTPTransport::send(ProviderHTTPRequest request,
                                                              std::stop_token stopToken) {
    // The stream stays in this coroutine's frame until the body is complete; its destruction then
    // releases the reply.
    const std::unique_ptr<ProviderHTTPStream> stream =
        co_await open(std::move(request), std::move(stopToken));
    const int statusCode = stream->statusCode();
    QByteArray body = co_await stream->readAll();
    co_return ProviderHTTPResponse{statusCode, std::move(body)};
}

} // namespace velmora
