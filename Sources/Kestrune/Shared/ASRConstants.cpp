/*
 * Converts sample counts to encoder frames and a sample rate to a minimum length.
 */
#include "ASRConstants.h"

#include <cmath>

namespace kestrune::ASRConstants {

int calculateEncoderFrames(int samples) {
    // The cast keeps the fraction for ceil: 1281 samples need 2 frames.
    return static_cast<int>(std::ceil(static_cast<double>(samples) / samplesPerEncoderFrame));
}

int minimumRequiredSamples(int sampleRate) {
    return static_cast<int>(static_cast<double>(sampleRate) * minimumAudioDurationSeconds);
}

} // namespace kestrune::ASRConstants
