#pragma once

#include <stdexcept>

namespace velmora {

// A failure of the live preview's default transcriber. Ends in the log only;
// nothing is shown to the user.
class DefaultStreamingError : public std::runtime_error {
public:
    enum class Case {
        // The model manager had no Whisper context loaded.
        noContext,
    };

    explicit DefaultStreamingError(Case errorCase)
        : std::runtime_error("No Whisper model is loaded"), case_(errorCase) {}

    Case errorCase() const noexcept { return case_; }

private:
    Case case_;
};

} // namespace velmora
