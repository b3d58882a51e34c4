#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace velmora {

// Stops calls to a provider that has just failed several times in a row and
// lets one through again after a recovery interval. Keys are independent; a
// key never seen behaves as closed with no failures. Every operation holds the
// breaker's lock for its whole body, so one breaker may be shared by any
// number of threads. State lives in memory only.
//
// Callers ask isAvailable before a call, then record its outcome. An open key
// stays open until isAvailable is asked once the interval since the last
// failure has passed; it is then half-open and admits every caller until an
// outcome is recorded: a success closes it, a failure opens it again.
class CloudProviderCircuitBreaker {
public:
    enum class State {
        closed,
        open,
        halfOpen,
    };

    // The breaker of the cloud speech-to-text providers, keyed by the
    // provider's raw value: 5 consecutive failures, 60 s to recover.
    static const std::shared_ptr<CloudProviderCircuitBreaker>& shared();

    // failureThreshold consecutive failures open a closed key; the interval
    // is read on clock, which must outlive the breaker.
    CloudProviderCircuitBreaker(int failureThreshold, double recoveryIntervalSeconds,
                                const ContinuousClock& clock);

    CloudProviderCircuitBreaker(const CloudProviderCircuitBreaker&) = delete;
    CloudProviderCircuitBreaker& operator=(const CloudProviderCircuitBreaker&) = delete;

    // True unless the key is open and the recovery interval has not passed
    // since its last failure; once it has, the key becomes half-open.
    bool isAvailable(const QString& key);
    void recordSuccess(const QString& key);
    void recordFailure(const QString& key);
    State state(const QString& key) const;
    // Forgets every key.
    void resetAll();

    int failureThreshold() const { return failureThreshold_; }
    ContinuousClock::Duration recoveryInterval() const { return recoveryInterval_; }

private:
    struct ProviderState {
        State state = State::closed;
        // Failures since the last recorded success; opening and half-opening
        // keep counting.
        int consecutiveFailures = 0;
        std::optional<ContinuousClock::Instant> lastFailureDate;
        std::optional<ContinuousClock::Instant> lastSuccessDate;
    };

    mutable std::mutex lock_;
    QHash<QString, ProviderState> providers_;
    const int failureThreshold_;
    const ContinuousClock::Duration recoveryInterval_;
    const ContinuousClock& clock_;
};

} // namespace velmora
