/*
 * Takes the answer to both support questions from SystemCapabilityProfile, with no hardware test
 * here.
 */
#include "ParakeetSupport.h"

#include "VelmoraCore/Engines/Selection/SystemCapabilityProfile.h"

namespace velmora::ParakeetSupport {

bool isAppleSilicon() {
    return SystemCapabilityProfile::runsOnDeviceModels();
}

bool isSupported() {
    return isAppleSilicon();
}

} // namespace velmora::ParakeetSupport
