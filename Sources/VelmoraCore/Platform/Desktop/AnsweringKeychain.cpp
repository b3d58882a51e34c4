/*
 * Bounds the time a caller waits on a blocking keychain: calls go into a queue that one thread
 * serves while a second thread times the call in progress. The closures from client() hand each
 * operation to perform(), which queues it and sleeps until a status, the not-answering state or
 * shutdown wakes it. serve() runs requests in order with checks between them, and watch() changes
 * the state when a call outlasts the wait, because the serving thread is then stuck inside that
 * call. They share one mutex and one condition variable in Requests, and both threads and the
 * closures hold Requests by shared pointer, so it can outlive the AnsweringKeychain.
 */
#include "AnsweringKeychain.h"

#include "VelmoraCore/Support/MainThreadPost.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(answeringKeychainLog, "com.dantrel.Keychain")

using State = KeychainAnswers::State;
using Status = KeychainClient::Status;
using KeychainClock = std::chrono::steady_clock;

// Without an application object there is no main thread to compare with, so the result is false
// and the caller waits like one on another thread.
bool onMainThread() {
    const QCoreApplication* const application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

} // namespace

// What the caller's thread, the keychain's thread and its watch share.
struct AnsweringKeychain::Requests {
    struct Request {
        std::function<Status()> call;
        // Empty until there is an outcome; perform() waits for its presence, whatever the value.
        std::optional<Status> status;
        // The caller stopped waiting: a request not started yet is skipped.
        bool abandoned = false;
    };

    KeychainClient desktop;
    KeychainClient::Query checkQuery;
    std::chrono::milliseconds wait;
    std::chrono::milliseconds recheck;
    // Does not keep its target alive: it turns null when the KeychainAnswers object is destroyed,
    // which may happen before Requests goes.
    QPointer<KeychainAnswers> answers;

    // Guards the members below. Those above are set before the threads start and only read
    // afterwards, so the closures use desktop without the lock.
    std::mutex mutex;
    // Wakes the keychain's thread, its watch and the callers.
    std::condition_variable changed;
    std::deque<std::shared_ptr<Request>> queue;
    State state = State::checking;
    // Whether a check is asked for or running.
    bool checkPending = true;
    // When the request running in the desktop's keychain began.
    std::optional<KeychainClock::time_point> runningSince;
    // Has a meaning only while the state is notAnswering; otherwise nobody looks at it.
    KeychainClock::time_point nextCheck;
    bool stopping = false;

    // The keychain's thread: the requests, in order, and the checks.
    void serve() {
        std::unique_lock lock(mutex);
        for (;;) {
            const auto woken = [this] {
                return stopping || !queue.empty() || checkDue();
            };
            // Only in this state does something fall due by the clock alone. In the others a
            // notify has to come, so an untimed wait is enough.
            if (state == State::notAnswering) {
                changed.wait_until(lock, nextCheck, woken);
            } else {
                changed.wait(lock, woken);
            }
            if (stopping) {
                return;
            }
            // A due check goes ahead of queued requests. As checkPending starts out true, the
            // first call into the desktop's keychain is the check, and requests made meanwhile
            // line up behind it.
            if (checkDue()) {
                runCheck(lock);
                continue;
            }
            // The timed wait can end with its condition still false, and front() on an empty deque
            // is undefined.
            if (queue.empty()) {
                continue;
            }
            const std::shared_ptr<Request> request = queue.front();
            queue.pop_front();
            if (request->abandoned) {
                continue;
            }
            // Reached when the state changed after the request was queued and its caller has not
            // yet woken to abandon it. Running it would tie up this thread in a keychain known not
            // to answer.
            if (state == State::notAnswering) {
                request->status = KeychainClient::notAvailable;
                changed.notify_all();
                continue;
            }
            // The caller may have given up by the time this returns; the shared pointer keeps the
            // request valid for the write. A late finish does not bring back the answering state,
            // which only runCheck() sets.
            const Status status = runInDesktop(lock, request->call);
            request->status = status;
            changed.notify_all();
        }
    }

    // Call with the mutex held. With a wait of 3 s and a recheck of 30 s, a call begun at 0 s is
    // given up at 3 s, nextCheck becomes 33 s, and from then on this is true.
    bool checkDue() const {
        return checkPending || (state == State::notAnswering && KeychainClock::now() >= nextCheck);
    }

    void runCheck(std::unique_lock<std::mutex>& lock) {
        // Never set again: later checks come due through nextCheck.
        checkPending = false;
        const KeychainClient::Query query = checkQuery;
        const KeychainClock::time_point began = KeychainClock::now();
        const std::function<Status(const KeychainClient::Query&, std::optional<QByteArray>&)> read =
            desktop.copyMatching;
        // The status is dropped on purpose. An error, such as the item not being found, is an
        // answer too; only the time taken counts.
        runInDesktop(lock, [read, query] {
            std::optional<QByteArray> ignored;
            return read(query, ignored);
        });
        // With a wait of 3 s and a recheck of 30 s, a reply after 2.9 s sets answering, while one
        // after 3.1 s only moves nextCheck to 33.1 s.
        if (KeychainClock::now() - began <= wait) {
            setState(State::answering);
        } else {
            // Answered, but too late: asked again later.
            nextCheck = KeychainClock::now() + recheck;
        }
    }

    // Runs call with the lock let go; the watch meanwhile sees how long it
    // takes.
    Status runInDesktop(std::unique_lock<std::mutex>& lock, const std::function<Status()>& call) {
        // The start time also identifies the call for the watch. No notify follows the reset
        // below: a watch still asleep finds the changed value at its deadline or at the next
        // call's notify.
        runningSince = KeychainClock::now();
        changed.notify_all();
        // The call may block for long, and perform(), the watch and the destructor need the mutex
        // meanwhile.
        lock.unlock();
        const Status status = call();
        lock.lock();
        runningSince.reset();
        return status;
    }

    // The watch's thread: a request that runs past the wait makes the
    // keychain not answering, whoever waits for it.
    void watch() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (!runningSince) {
                changed.wait(lock, [this] { return stopping || runningSince.has_value(); });
                continue;
            }
            // For a call begun at 10 s with a wait of 3 s the deadline is 13 s. If runningSince
            // still reads 10 s then, the same call is running; a later call would show a later
            // start.
            const KeychainClock::time_point started = *runningSince;
            const KeychainClock::time_point deadline = started + wait;
            changed.wait_until(lock, deadline,
                               [this, started] { return stopping || runningSince != started; });
            if (!stopping && runningSince == started && KeychainClock::now() >= deadline) {
                leftUnanswered();
                // Once per request.
                changed.wait(lock, [this, started] { return stopping || runningSince != started; });
            }
        }
    }

    // Called with the mutex held, by the watch or by a caller whose wait ran out. Only the change
    // into notAnswering is logged, so failed checks do not repeat the warning, but nextCheck moves
    // on each time.
    void leftUnanswered() {
        if (state != State::notAnswering) {
            qCWarning(answeringKeychainLog,
                      "The keyring did not answer within %lld ms; it is asked again in %lld s, "
                      "and until it answers Dantrel reads and stores no keys",
                      static_cast<long long>(wait.count()),
                      static_cast<long long>(
                          std::chrono::duration_cast<std::chrono::seconds>(recheck).count()));
        }
        nextCheck = KeychainClock::now() + recheck;
        setState(State::notAnswering);
    }

    void setState(State next) {
        if (next == state) {
            return;
        }
        // Going from checking to answering, as at launch, is not logged.
        if (next == State::answering && state == State::notAnswering) {
            qCInfo(answeringKeychainLog, "The keyring answers again");
        }
        state = next;
        changed.notify_all();
        // The new state is captured by value, so each posted change delivers its own state even if
        // another change follows before it arrives.
        postToMainThread(answers, [next](KeychainAnswers& target) { target.setState(next); });
    }

    Status perform(std::function<Status()> call) {
        std::unique_lock lock(mutex);
        if (stopping || state == State::notAnswering ||
            (state == State::checking && onMainThread())) {
            return KeychainClient::notAvailable;
        }
        // Shared because either side may finish with it first: the caller when its wait runs out,
        // the keychain's thread when it has stored the status.
        const auto request = std::make_shared<Request>();
        request->call = std::move(call);
        queue.push_back(request);
        changed.notify_all();
        // Counted from queuing, not from the start of the call: with a wait of 3 s, a request that
        // spends 2 s behind another has 1 s left for its own.
        const KeychainClock::time_point deadline = KeychainClock::now() + wait;
        const bool answered = changed.wait_until(lock, deadline, [this, &request] {
            return request->status.has_value() || state == State::notAnswering || stopping;
        });
        // Tested before the other reasons for waking, so an answer that came just as the state
        // changed is still returned.
        if (request->status) {
            return *request->status;
        }
        // Set under the lock, so the keychain's thread either sees it or has already started the
        // call. A started call is not cancelled: an add may still take effect after its caller got
        // notAvailable.
        request->abandoned = true;
        if (!answered) {
            // Queued behind requests that kept the keychain busy all along.
            leftUnanswered();
        }
        return KeychainClient::notAvailable;
    }
};

AnsweringKeychain::AnsweringKeychain(KeychainClient desktop, KeychainClient::Query checkQuery,
                                     std::chrono::milliseconds wait,
                                     std::chrono::milliseconds recheck)
    : answers_(std::make_shared<KeychainAnswers>()), requests_(std::make_shared<Requests>()) {
    requests_->desktop = std::move(desktop);
    requests_->checkQuery = std::move(checkQuery);
    requests_->wait = wait;
    requests_->recheck = recheck;
    requests_->answers = answers_.get();
    // Each thread keeps what it shares with the others: the one still in
    // the desktop's keychain when this keychain goes ends there on its own.
    std::thread([requests = requests_] { requests->serve(); }).detach();
    std::thread([requests = requests_] { requests->watch(); }).detach();
}

// Joins no thread, so it is not held up by a call still running. Callers waiting without a status
// get notAvailable.
AnsweringKeychain::~AnsweringKeychain() {
    const std::lock_guard lock(requests_->mutex);
    requests_->stopping = true;
    requests_->changed.notify_all();
}

// Each operation becomes a closure that owns copies of its arguments. It may run on after its
// caller has timed out and returned, when references to query or secret would dangle.
KeychainClient AnsweringKeychain::client() const {
    using Query = KeychainClient::Query;
    KeychainClient client;
    client.copyMatching = [requests = requests_](const Query& query,
                                                 std::optional<QByteArray>& result) -> Status {
        // The result is handed over only once the request is answered.
        auto read = std::make_shared<std::optional<QByteArray>>();
        const Status status = requests->perform(
            [requests, query, read] { return requests->desktop.copyMatching(query, *read); });
        // The buffer is looked at only on success, when the call has finished writing. After a
        // timeout the call may still be filling it.
        result = status == KeychainClient::success ? *read : std::nullopt;
        return status;
    };
    client.add = [requests = requests_](const Query& query, const QByteArray& secret) -> Status {
        return requests->perform(
            [requests, query, secret] { return requests->desktop.add(query, secret); });
    };
    client.deleteItem = [requests = requests_](const Query& query) -> Status {
        return requests->perform([requests, query] { return requests->desktop.deleteItem(query); });
    };
    client.answers = answers_;
    return client;
}

} // namespace velmora
