#pragma once

#include <stdexcept>
#include <string>

namespace kestrune {

// A failure of the multilingual grapheme-to-phoneme model. what() is the
// description.
class MultilingualG2PError : public std::runtime_error {
public:
    enum class Case {
        modelLoadFailed,
        encoderPredictionFailed,
        decoderPredictionFailed,
    };

    // "Failed to load multilingual G2P TorchScript model: <detail>"
    static MultilingualG2PError modelLoadFailed(const std::string& detail);
    static MultilingualG2PError encoderPredictionFailed();
    static MultilingualG2PError decoderPredictionFailed();

    Case errorCase() const noexcept { return case_; }

private:
    MultilingualG2PError(Case errorCase, const std::string& description);

    Case case_;
};

} // namespace kestrune
