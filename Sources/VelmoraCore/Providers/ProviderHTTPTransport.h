#pragma once

#include "VelmoraCore/Providers/ProviderHTTPRequest.h"
#include "VelmoraCore/Providers/ProviderHTTPResponse.h"
#include "VelmoraCore/Providers/ProviderHTTPStream.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QUrl>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stop_token>

class QNetworkAccessManager;

namespace velmora {

// The one way the provider clients (language models, the local model server,
// cloud speech) talk HTTP. It speaks plain and secure HTTP only, follows
// redirects only within the same origin (so a key sent in a header never
// reaches another host), fails a request that makes no progress within its
// timeout and an answer beyond its size limit, and logs nothing: neither
// headers, which may hold keys, nor bodies, which may hold a provider's
// error text. An answer with an error status is an answer; only transport
// failures throw (NetworkError, CancellationError). Main thread only.
class ProviderHTTPTransport {
public:
    // Over an access manager of its own and the machine's continuous clock.
    // Created on first use, from the main thread.
    static ProviderHTTPTransport& shared();

    // Neither is owned; both must outlive the transport and its streams.
    ProviderHTTPTransport(QNetworkAccessManager& network, ContinuousClock& clock);
    ProviderHTTPTransport(const ProviderHTTPTransport&) = delete;
    ProviderHTTPTransport& operator=(const ProviderHTTPTransport&) = delete;

    // The URL a text forms, parsed strictly (a blank or a stray character
    // anywhere makes it none); none for a blank text.
    static std::optional<QUrl> urlFromText(const QString& text);

    // Sends the request and returns once the answer's head has arrived; the
    // caller reads the body from the stream. A URL that is not http or https
    // fails with NetworkError::Code::unsupportedURL, a body file that does
    // not open for reading with PlatformError (domain "QFile"), both before
    // anything is sent.
    QCoro::Task<std::unique_ptr<ProviderHTTPStream>> open(ProviderHTTPRequest request,
                                                          std::stop_token stopToken = {});

    // Sends the request and reads the whole answer.
    QCoro::Task<ProviderHTTPResponse> send(ProviderHTTPRequest request,
                                           std::stop_token stopToken = {});

    // The clock the timeouts are counted on; callers that pause between
    // requests or time an exchange read the same one.
    ContinuousClock& clock() const { return clock_; }

private:
    QNetworkAccessManager& network_;
    ContinuousClock& clock_;
};

} // namespace velmora
