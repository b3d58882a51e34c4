/*
 * Builds the model's errors through one named function per case, each pairing the case with its
 * message. The constructor is private, so the pairing is decided here; load failures add the
 * caller's detail, prediction failures have fixed texts.
 */
#include "G2PModelError.h"

namespace kestrune {

G2PModelError::G2PModelError(Case errorCase, const std::string& description)
    : CaseError(errorCase, description) {}

G2PModelError G2PModelError::vocabLoadFailed(const std::string& detail) {
    return {Case::vocabLoadFailed, "Failed to load G2P g2p_vocab.json: " + detail};
}

G2PModelError G2PModelError::modelLoadFailed(const std::string& detail) {
    return {Case::modelLoadFailed, "Failed to load G2P TorchScript model: " + detail};
}

G2PModelError G2PModelError::encoderPredictionFailed() {
    return {Case::encoderPredictionFailed, "G2P encoder prediction failed."};
}

G2PModelError G2PModelError::decoderPredictionFailed() {
    return {Case::decoderPredictionFailed, "G2P decoder prediction failed."};
}

} // namespace kestrune
