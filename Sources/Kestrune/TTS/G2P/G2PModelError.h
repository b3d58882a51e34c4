#pragma once

#include <stdexcept>
#include <string>

namespace kestrune {

// A failure of the English grapheme-to-phoneme model. what() is the
// description.
class G2PModelError : public std::runtime_error {
public:
    enum class Case {
        vocabLoadFailed,
        modelLoadFailed,
        encoderPredictionFailed,
        decoderPredictionFailed,
    };

    // "Failed to load G2P g2p_vocab.json: <detail>"
    static G2PModelError vocabLoadFailed(const std::string& detail);
    // "Failed to load G2P TorchScript model: <detail>"
    static G2PModelError modelLoadFailed(const std::string& detail);
    static G2PModelError encoderPredictionFailed();
    static G2PModelError decoderPredictionFailed();

    Case errorCase() const noexcept { return case_; }

private:
    G2PModelError(Case errorCase, const std::string& description);

    Case case_;
};

} // namespace kestrune
