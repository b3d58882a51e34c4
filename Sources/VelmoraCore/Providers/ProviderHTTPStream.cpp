/*
 * Turns the signals of one QNetworkReply into coroutine reads. Each read loops: it checks for a
 * stop, takes what arrived, returns or throws if it can, and otherwise waits for the next signal.
 * A stop, a timeout and an oversized body all abort the reply, which wakes a waiting read; flags
 * set beforehand tell that read which error to throw.
 */
#include "ProviderHTTPStream.h"

#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/NetworkError.h"

#include <QNetworkReply>
#include <QObject>

#include <array>
#include <coroutine>
#include <utility>

namespace velmora {
namespace {

// Suspends until the reply has news: bytes to read, its head, its end.
class ReplyNews {
public:
    explicit ReplyNews(QNetworkReply* reply) : reply_(reply) {}

    bool await_ready() const noexcept {
        // A reply that has gone or finished sends no further signal, so waiting on it would never
        // end.
        return !reply_ || reply_->isFinished() || reply_->bytesAvailable() > 0;
    }

    void await_suspend(std::coroutine_handle<> waiting) {
        // Any of four signals may come first. All are disconnected before the coroutine resumes,
        // so its handle is resumed only once; this awaiter lives in the coroutine's frame and may
        // be gone after the resume.
        const auto resume = [this, waiting] {
            for (const QMetaObject::Connection& connection : connections_) {
                QObject::disconnect(connection);
            }
            waiting.resume();
        };
        connections_ = {
            QObject::connect(reply_, &QNetworkReply::readyRead, reply_, resume),
            QObject::connect(reply_, &QNetworkReply::metaDataChanged, reply_, resume),
            QObject::connect(reply_, &QNetworkReply::finished, reply_, resume),
            QObject::connect(reply_, &QObject::destroyed, reply_, resume),
        };
    }

    void await_resume() const noexcept {}

private:
    QNetworkReply* reply_;
    std::array<QMetaObject::Connection, 4> connections_;
};

bool isRedirectStatus(int statusCode) {
    return statusCode >= 300 && statusCode < 400;
}

} // namespace

ProviderHTTPStream::ProviderHTTPStream(QNetworkReply* reply, ContinuousClock& clock,
                                       ContinuousClock::Duration timeout, qint64 maximumBytes,
                                       std::stop_token stopToken)
    : reply_(reply)
    , clock_(clock)
    , timeout_(timeout)
    , maximumBytes_(maximumBytes)
    , stopToken_(std::move(stopToken))
    , lastProgress_(clock.now())
    , progressReceiver_(std::make_unique<QObject>()) {
    // The connections use this object as their context, so destroying it cuts them all before the
    // stream's members go.
    QObject* const receiver = progressReceiver_.get();
    const auto noteProgress = [this] {
        this->noteProgress();
    };
    QObject::connect(reply, &QNetworkReply::uploadProgress, receiver, noteProgress);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, receiver, noteProgress);
    QObject::connect(reply, &QNetworkReply::readyRead, receiver, noteProgress);
    // A finished reply can no longer time out, however slowly the caller reads the rest.
    QObject::connect(reply, &QNetworkReply::finished, receiver, [this] { timeoutCheck_.cancel(); });
    scheduleTimeoutCheck(timeout_);
    // The stop may come from any thread: the abort runs on the reply's.
    abortOnStop_.emplace(stopToken_, [reply] {
        QMetaObject::invokeMethod(
            reply, [reply] { reply->abort(); }, Qt::QueuedConnection);
    });
}

ProviderHTTPStream::~ProviderHTTPStream() {
    // The stop callback goes first: its destruction waits for a call running on another thread, so
    // none can still be using the reply when it is released below.
    abortOnStop_.reset();
    progressReceiver_.reset();
    timeoutCheck_.cancel();
    if (reply_) {
        // Deleting a reply ends its transfer. An abort here could meet the
        // reply's own pending report of an error status, which Qt warns of.
        reply_->deleteLater();
    }
}

QCoro::Task<void> ProviderHTTPStream::awaitHead() {
    for (;;) {
        CancellationError::throwIfStopRequested(stopToken_);
        if (reply_) {
            // The status is looked at before the reply's error, so an answer such as 404 returns
            // here as a status instead of throwing.
            const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // A redirect the access manager follows is no answer yet.
            if (status.isValid() && (!isRedirectStatus(status.toInt()) || hasEnded())) {
                statusCode_ = status.toInt();
                co_return;
            }
        }
        if (hasEnded()) {
            throwIfFailed();
            co_return;
        }
        co_await ReplyNews(reply_);
    }
}

QCoro::Task<std::optional<QByteArray>> ProviderHTTPStream::nextLine() {
    for (;;) {
        CancellationError::throwIfStopRequested(stopToken_);
        takeArrivedBytes();
        const qsizetype lineEnd = buffer_.indexOf('\n');
        if (lineEnd >= 0) {
            QByteArray line = buffer_.left(lineEnd);
            buffer_.remove(0, lineEnd + 1);
            if (line.endsWith('\r')) {
                line.chop(1);
            }
            co_return line;
        }
        // Only bytes without a line break get here. A rest of exactly the limit still passes; one
        // byte more fails.
        if (buffer_.size() > maximumBytes_) {
            failTooLarge();
        }
        if (hasEnded()) {
            throwIfFailed();
            if (buffer_.isEmpty()) {
                co_return std::nullopt;
            }
            // The body ended without a break: after "a\r\nb" the calls give "a", then "b", then
            // none.
            co_return std::exchange(buffer_, {});
        }
        co_await ReplyNews(reply_);
    }
}

QCoro::Task<QByteArray> ProviderHTTPStream::readAll() {
    for (;;) {
        CancellationError::throwIfStopRequested(stopToken_);
        takeArrivedBytes();
        // Checked on each round and not only at the end, so an oversized body is cut off while it
        // is still arriving.
        if (buffer_.size() > maximumBytes_) {
            failTooLarge();
        }
        if (hasEnded()) {
            throwIfFailed();
            co_return std::exchange(buffer_, {});
        }
        co_await ReplyNews(reply_);
    }
}

bool ProviderHTTPStream::hasEnded() const {
    return !reply_ || reply_->isFinished();
}

void ProviderHTTPStream::takeArrivedBytes() {
    if (reply_ && reply_->bytesAvailable() > 0) {
        buffer_ += reply_->readAll();
    }
}

void ProviderHTTPStream::throwIfFailed() const {
    CancellationError::throwIfStopRequested(stopToken_);
    // The stream's own flags come before the reply's error: after abort() the reply reports a
    // cancelled operation, which would hide the timeout or the size limit.
    if (timedOut_) {
        throw NetworkError(NetworkError::Code::timedOut);
    }
    if (tooLarge_) {
        throw NetworkError(NetworkError::Code::dataLengthExceedsMaximum);
    }
    if (!reply_) {
        throw NetworkError(NetworkError::Code::cancelled);
    }
    if (const std::optional<NetworkError> failure = NetworkError::fromReplyError(reply_->error())) {
        throw *failure;
    }
}

void ProviderHTTPStream::failTooLarge() {
    // Set before the abort, which finishes the reply, so that later reads report the size limit as
    // well.
    tooLarge_ = true;
    buffer_.clear();
    if (reply_) {
        reply_->abort();
    }
    throw NetworkError(NetworkError::Code::dataLengthExceedsMaximum);
}

void ProviderHTTPStream::noteProgress() {
    lastProgress_ = clock_.now();
}

void ProviderHTTPStream::scheduleTimeoutCheck(ContinuousClock::Duration delay) {
    timeoutCheck_ = DelayedMainActorTask::schedule(clock_, delay, [this] { checkTimeout(); });
}

void ProviderHTTPStream::checkTimeout() {
    // Progress only moves lastProgress_ and leaves the pending check alone. With a timeout of 60 s
    // and progress at 45 s, the check at 60 s finds 15 s idle and schedules the next one 45 s
    // later, at 105 s.
    const ContinuousClock::Duration idle = clock_.now() - lastProgress_;
    if (idle < timeout_) {
        scheduleTimeoutCheck(timeout_ - idle);
        return;
    }
    timedOut_ = true;
    if (reply_) {
        // Ends the exchange: a waiting read wakes and reports the timeout.
        reply_->abort();
    }
}

} // namespace velmora
