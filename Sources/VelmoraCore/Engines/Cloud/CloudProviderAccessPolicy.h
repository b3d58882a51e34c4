#pragma once

namespace velmora {

enum class CloudProvider;

// Whether the user may pick a cloud speech-to-text provider.
namespace CloudProviderAccessPolicy {

// True exactly when a key is present and local-only mode is off; the
// provider does not change the answer.
bool canSelectCloud(CloudProvider provider, bool localOnlyMode, bool hasAPIKey);

} // namespace CloudProviderAccessPolicy
} // namespace velmora
