/*
 * Gives each case of the stream's error a fixed name and hands it to CaseError together with the
 * case itself.
 */
#include "AudioStreamError.h"

namespace kestrune {
namespace {

const char* caseName(AudioStreamError::Case errorCase) {
    switch (errorCase) {
    case AudioStreamError::Case::bufferTooSmall:
        return "AudioStreamError.bufferTooSmall";
    case AudioStreamError::Case::invalidChunkSkip:
        return "AudioStreamError.invalidChunkSkip";
    case AudioStreamError::Case::invalidChunkDuration:
        return "AudioStreamError.invalidChunkDuration";
    }
    // Reached only by a value outside the enumeration.
    return "AudioStreamError";
}

} // namespace

AudioStreamError::AudioStreamError(Case errorCase) : CaseError(errorCase, caseName(errorCase)) {}

} // namespace kestrune
