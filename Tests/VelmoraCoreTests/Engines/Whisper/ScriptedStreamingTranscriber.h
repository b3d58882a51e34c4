#pragma once

#include "VelmoraCore/Engines/Whisper/Streaming/StreamingWhisperEngineEnvironment.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <utility>
#include <variant>
#include <vector>

namespace velmora::test {

// A live-preview transcriber whose calls answer as a test scripts them: at
// once with a text, at once by throwing, or not until the test answers them
// (a slow or never-returning decode). A held call that honours cancellation
// ends with CancellationError soon after its stop token is requested, from
// the event loop, as a real decode's abort arrives; one that does not keeps
// running until answered. Records every call and how many run at once.
// Main thread only.
class ScriptedStreamingTranscriber {
public:
    // The answer to a call, from its samples: a text now, nothing to hold the
    // call, or an exception thrown now.
    using Reply = std::function<std::optional<QString>(const std::vector<float>& samples)>;

    struct Call {
        std::vector<float> samples;
        std::stop_token stopToken;
        // Set once the call has its outcome.
        std::optional<std::variant<QString, std::exception_ptr>> outcome;
        bool returned = false;
        std::coroutine_handle<> waiter;
    };

    static Reply holdEveryCall() {
        return [](const std::vector<float>&) {
            return std::optional<QString>();
        };
    }
    static Reply always(QString text) {
        return [text](const std::vector<float>&) {
            return std::optional<QString>(text);
        };
    }
    // The texts in turn, then holding.
    static Reply inTurn(std::vector<QString> texts) {
        auto next = std::make_shared<std::size_t>(0);
        return [texts = std::move(texts), next](const std::vector<float>&) {
            return *next < texts.size() ? std::optional<QString>(texts[(*next)++]) : std::nullopt;
        };
    }
    static Reply throwing(const char* message) {
        return [message](const std::vector<float>&) -> std::optional<QString> {
            throw std::runtime_error(message);
        };
    }

    explicit ScriptedStreamingTranscriber(Reply reply = holdEveryCall(),
                                          bool honoursCancellation = true)
        : state_(std::make_shared<State>()) {
        state_->reply = std::move(reply);
        state_->honoursCancellation = honoursCancellation;
    }

    // The function to hand the engine; it keeps the script alive.
    StreamingTranscriber transcriber() const {
        return [state = state_](std::vector<float> samples, std::stop_token stopToken) {
            return run(state, std::move(samples), std::move(stopToken));
        };
    }

    void setReply(Reply reply) { state_->reply = std::move(reply); }

    std::size_t callCount() const { return state_->calls.size(); }
    const Call& call(std::size_t index) const { return *state_->calls.at(index); }
    const Call& lastCall() const { return *state_->calls.back(); }
    int runningCount() const { return state_->running; }
    int mostRunningAtOnce() const { return state_->mostRunning; }

    // Ends a held call; a call with an outcome already stays as it is.
    void answer(std::size_t index, QString text) {
        settle(state_->calls.at(index), std::variant<QString, std::exception_ptr>(std::move(text)));
    }
    void fail(std::size_t index, std::exception_ptr error) {
        settle(state_->calls.at(index),
               std::variant<QString, std::exception_ptr>(std::move(error)));
    }
    // Answers every held call with an empty text.
    void releaseAll() {
        for (std::size_t index = 0; index < callCount(); ++index) {
            answer(index, {});
        }
    }

private:
    struct State {
        Reply reply;
        bool honoursCancellation = true;
        std::vector<std::shared_ptr<Call>> calls;
        int running = 0;
        int mostRunning = 0;
    };

    struct Wait {
        std::shared_ptr<Call> call;
        bool await_ready() const { return call->outcome.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) { call->waiter = waiter; }
        void await_resume() const {}
    };

    static void settle(const std::shared_ptr<Call>& call,
                       std::variant<QString, std::exception_ptr> outcome) {
        if (call->outcome) {
            return;
        }
        call->outcome = std::move(outcome);
        if (const std::coroutine_handle<> waiter = std::exchange(call->waiter, {})) {
            waiter.resume();
        }
    }

    static QCoro::Task<QString> run(std::shared_ptr<State> state, std::vector<float> samples,
                                    std::stop_token stopToken) {
        const auto call =
            std::make_shared<Call>(Call{std::move(samples), stopToken, {}, false, {}});
        state->calls.push_back(call);
        state->mostRunning = std::max(state->mostRunning, ++state->running);

        std::optional<QString> immediate;
        try {
            immediate = state->reply(call->samples);
        } catch (...) {
            call->outcome.emplace(std::current_exception());
        }
        if (immediate) {
            call->outcome.emplace(std::move(*immediate));
        }
        std::optional<std::stop_callback<std::function<void()>>> onStop;
        if (state->honoursCancellation) {
            onStop.emplace(
                stopToken, std::function<void()>([call] {
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [call] { settle(call, std::make_exception_ptr(CancellationError())); },
                        Qt::QueuedConnection);
                }));
        }
        // Named: g++ 12 mishandles temporaries with destructors that live
        // across a co_await.
        Wait wait{call};
        co_await wait;
        onStop.reset();
        --state->running;
        call->returned = true;
        if (call->outcome->index() == 1) {
            std::rethrow_exception(std::get<1>(*call->outcome));
        }
        QString text = std::get<0>(*call->outcome);
        co_return text;
    }

    std::shared_ptr<State> state_;
};

} // namespace velmora::test
