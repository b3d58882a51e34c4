/*
 * Builds the errors of the multilingual G2P model, each factory pairing one case with its message.
 * The constructor is private, so code outside the class cannot pair a case with another text.
 */
#include "MultilingualG2PError.h"

namespace kestrune {

MultilingualG2PError::MultilingualG2PError(Case errorCase, const std::string& description)
    : CaseError(errorCase, description) {}

MultilingualG2PError MultilingualG2PError::modelLoadFailed(const std::string& detail) {
    return {Case::modelLoadFailed, "Failed to load multilingual G2P TorchScript model: " + detail};
}

MultilingualG2PError MultilingualG2PError::encoderPredictionFailed() {
    return {Case::encoderPredictionFailed, "Multilingual G2P encoder prediction failed."};
}

MultilingualG2PError MultilingualG2PError::decoderPredictionFailed() {
    return {Case::decoderPredictionFailed, "Multilingual G2P decoder prediction failed."};
}

} // namespace kestrune
