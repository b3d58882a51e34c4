#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QByteArray>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QNetworkReply;
class QObject;

namespace velmora {

// One provider request in flight, opened by ProviderHTTPTransport once the
// answer's head has arrived; the body is then read whole or line by line as
// it comes. Every read fails with NetworkError on a transport failure
// (timedOut when the exchange made no progress for the request's timeout,
// dataLengthExceedsMaximum past the request's byte limit) and with
// CancellationError once a stop was requested on the request's token.
// Nothing here logs. Destroying the stream ends the transfer. Main thread
// only.
class ProviderHTTPStream {
public:
    ~ProviderHTTPStream();
    ProviderHTTPStream(const ProviderHTTPStream&) = delete;
    ProviderHTTPStream& operator=(const ProviderHTTPStream&) = delete;

    // The answer's HTTP status; 0 when it had none.
    int statusCode() const { return statusCode_; }

    // The next line of the body without its "\n" or "\r\n"; a last line
    // without a break counts; none once the body has ended.
    QCoro::Task<std::optional<QByteArray>> nextLine();
    // The rest of the body.
    QCoro::Task<QByteArray> readAll();

private:
    friend class ProviderHTTPTransport;

    ProviderHTTPStream(QNetworkReply* reply, ContinuousClock& clock,
                       ContinuousClock::Duration timeout, qint64 maximumBytes,
                       std::stop_token stopToken);

    // Returns once the status is known or the exchange has ended.
    QCoro::Task<void> awaitHead();

    bool hasEnded() const;
    // Moves what arrived into the buffer.
    void takeArrivedBytes();
    void throwIfFailed() const;
    [[noreturn]] void failTooLarge();
    void noteProgress();
    void scheduleTimeoutCheck(ContinuousClock::Duration delay);
    void checkTimeout();

    QPointer<QNetworkReply> reply_;
    ContinuousClock& clock_;
    const ContinuousClock::Duration timeout_;
    const qint64 maximumBytes_;
    const std::stop_token stopToken_;
    ContinuousClock::Instant lastProgress_;
    DelayedMainActorTask::Handle timeoutCheck_;
    bool timedOut_ = false;
    bool tooLarge_ = false;
    int statusCode_ = 0;
    QByteArray buffer_;
    // The receiver of the reply's progress signals.
    std::unique_ptr<QObject> progressReceiver_;
    std::optional<std::stop_callback<std::function<void()>>> abortOnStop_;
};

} // namespace velmora
