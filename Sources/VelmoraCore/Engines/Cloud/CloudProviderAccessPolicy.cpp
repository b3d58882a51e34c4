/*
 * Grants cloud selection from two flags alone, whichever provider is asked about.
 */
#include "CloudProviderAccessPolicy.h"

namespace velmora::CloudProviderAccessPolicy {

bool canSelectCloud(CloudProvider /*provider*/, bool localOnlyMode, bool hasAPIKey) {
    return hasAPIKey && !localOnlyMode;
}

} // namespace velmora::CloudProviderAccessPolicy
