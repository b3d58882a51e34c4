/*
 * Keeps a small state machine per key that refuses calls after repeated failures and admits them
 * again after a wait. Callers ask isAvailable, make the call, then report it through recordSuccess
 * or recordFailure, which move the state that the next isAvailable reads. No timer runs: the step
 * from open to half-open happens inside isAvailable. One mutex guards the whole table, and since
 * it is not recursive, no locked method may call another.
 */
#include "CloudProviderCircuitBreaker.h"

#include "VelmoraCore/Support/Composition/RootInstance.h"

#include <QLoggingCategory>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(breakerLog, "com.dantrel.CircuitBreaker")

} // namespace

const std::shared_ptr<CloudProviderCircuitBreaker>& CloudProviderCircuitBreaker::shared() {
    return RootInstance<std::shared_ptr<CloudProviderCircuitBreaker>>::installed(
        "CloudProviderCircuitBreaker");
}

CloudProviderCircuitBreaker::CloudProviderCircuitBreaker(int failureThreshold,
                                                         double recoveryIntervalSeconds,
                                                         const ContinuousClock& clock)
    : failureThreshold_(failureThreshold)
    , recoveryInterval_(ContinuousClock::durationFromSeconds(recoveryIntervalSeconds))
    , clock_(clock) {}

bool CloudProviderCircuitBreaker::isAvailable(const QString& key) {
    const std::lock_guard guard(lock_);
    const auto entry = providers_.find(key);
    // Unknown, closed and half-open keys all pass here, without an entry being created for an
    // unknown one.
    if (entry == providers_.end() || entry->state != State::open) {
        return true;
    }
    // recordFailure sets the date whenever it opens a key, so the fallback to the current time
    // only covers a missing date, which then counts as having just failed.
    const ContinuousClock::Duration elapsed =
        clock_.now() - entry->lastFailureDate.value_or(clock_.now());
    // A wait exactly as long as the interval is enough: with 60 s, a key is refused at 59 s and
    // admitted at 60 s.
    if (elapsed < recoveryInterval_) {
        return false;
    }
    entry->state = State::halfOpen;
    qCInfo(breakerLog, "Circuit breaker half-open for %s — allowing recovery attempt",
           qUtf8Printable(key));
    return true;
}

void CloudProviderCircuitBreaker::recordSuccess(const QString& key) {
    const std::lock_guard guard(lock_);
    // Creates a closed entry when the key is new, so a first success is recorded without a log
    // line.
    ProviderState& entry = providers_[key];
    const State previous = entry.state;
    entry.state = State::closed;
    entry.consecutiveFailures = 0;
    entry.lastSuccessDate = clock_.now();
    if (previous != State::closed) {
        qCInfo(breakerLog, "Circuit breaker closed for %s — provider recovered",
               qUtf8Printable(key));
    }
}

void CloudProviderCircuitBreaker::recordFailure(const QString& key) {
    const std::lock_guard guard(lock_);
    ProviderState& entry = providers_[key];
    entry.consecutiveFailures += 1;
    // Also renewed while the key is already open, so a late failure from a call admitted earlier
    // restarts the wait.
    entry.lastFailureDate = clock_.now();
    // Tested before the threshold, so one failed recovery attempt is enough to open the key again,
    // whatever the count.
    if (entry.state == State::halfOpen) {
        entry.state = State::open;
        qCCritical(breakerLog, "Circuit breaker re-opened for %s — recovery attempt failed",
                   qUtf8Printable(key));
    } else if (entry.consecutiveFailures >= failureThreshold_) {
        entry.state = State::open;
        qCCritical(breakerLog, "Circuit breaker opened for %s — %d consecutive failures",
                   qUtf8Printable(key), entry.consecutiveFailures);
    }
}

CloudProviderCircuitBreaker::State CloudProviderCircuitBreaker::state(const QString& key) const {
    const std::lock_guard guard(lock_);
    // Only looks: an open key is still reported as open after its interval has passed, until
    // isAvailable is called.
    const auto entry = providers_.constFind(key);
    return entry == providers_.constEnd() ? State::closed : entry->state;
}

void CloudProviderCircuitBreaker::resetAll() {
    const std::lock_guard guard(lock_);
    providers_.clear();
    qCInfo(breakerLog, "All circuit breakers reset");
}

} // namespace velmora
