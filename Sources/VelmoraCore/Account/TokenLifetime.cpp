/*
 * Decides when a token is due: with expiry at 100 s and a skew of 60 s, it is due from 40 s on.
 */
#include "TokenLifetime.h"

namespace velmora::TokenLifetime {

bool needsRefresh(ContinuousClock::Instant expiresAt, ContinuousClock::Instant now,
                  ContinuousClock::Duration skew) {
    return now + skew >= expiresAt;
}

} // namespace velmora::TokenLifetime
