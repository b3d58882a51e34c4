#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

// When an access token is due for renewal.
namespace velmora::TokenLifetime {

// True once now plus skew has reached the expiry.
bool needsRefresh(ContinuousClock::Instant expiresAt, ContinuousClock::Instant now,
                  ContinuousClock::Duration skew);

} // namespace velmora::TokenLifetime
