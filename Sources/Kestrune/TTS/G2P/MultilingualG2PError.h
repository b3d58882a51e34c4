#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of MultilingualG2PError.
enum class MultilingualG2PErrorCase {
    modelLoadFailed,
    encoderPredictionFailed,
    decoderPredictionFailed,
};

// A failure of the multilingual grapheme-to-phoneme model. what() is the
// description.
class MultilingualG2PError : public CaseError<MultilingualG2PErrorCase> {
public:
    using Case = MultilingualG2PErrorCase;

    // "Failed to load multilingual G2P TorchScript model: <detail>"
    static MultilingualG2PError modelLoadFailed(const std::string& detail);
    static MultilingualG2PError encoderPredictionFailed();
    static MultilingualG2PError decoderPredictionFailed();

private:
    MultilingualG2PError(Case errorCase, const std::string& description);
};

} // namespace kestrune
