#pragma once

#include <chrono>

namespace velmora::PermissionPollingPolicy {

// How often the permissions manager re-reads every status.
inline constexpr std::chrono::seconds statusPollInterval{10};

} // namespace velmora::PermissionPollingPolicy
