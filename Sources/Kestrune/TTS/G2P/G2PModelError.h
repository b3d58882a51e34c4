#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of G2PModelError.
enum class G2PModelErrorCase {
    vocabLoadFailed,
    modelLoadFailed,
    encoderPredictionFailed,
    decoderPredictionFailed,
};

// A failure of the English grapheme-to-phoneme model. what() is the
// description.
class G2PModelError : public CaseError<G2PModelErrorCase> {
public:
    using Case = G2PModelErrorCase;

    // "Failed to load G2P g2p_vocab.json: <detail>"
    static G2PModelError vocabLoadFailed(const std::string& detail);
    // "Failed to load G2P TorchScript model: <detail>"
    static G2PModelError modelLoadFailed(const std::string& detail);
    static G2PModelError encoderPredictionFailed();
    static G2PModelError decoderPredictionFailed();

private:
    G2PModelError(Case errorCase, const std::string& description);
};

} // namespace kestrune
