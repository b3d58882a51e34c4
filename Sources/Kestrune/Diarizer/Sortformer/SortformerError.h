#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of SortformerError.
enum class SortformerErrorCase {
    modelLoadFailed,
    preprocessorFailed,
    inferenceFailed,
    invalidState,
    configurationError,
    insufficientChunkLength,
    insufficientPredsLength,
    notInitialized,
    invalidAudioData,
};

// A failure anywhere on the Sortformer path (model set, state update,
// diarizer); what() is the case's description.
class SortformerError : public CaseError<SortformerErrorCase> {
public:
    using Case = SortformerErrorCase;

    // The cases that carry a message, whose description appends it.
    static SortformerError modelLoadFailed(std::string message);
    static SortformerError preprocessorFailed(std::string message);
    static SortformerError inferenceFailed(std::string message);
    static SortformerError invalidState(std::string message);
    static SortformerError configurationError(std::string message);
    static SortformerError insufficientChunkLength(std::string message);
    static SortformerError insufficientPredsLength(std::string message);
    // The two cases with a fixed text.
    static SortformerError notInitialized();
    static SortformerError invalidAudioData();

    // The carried message; empty for the two fixed-text cases.
    const std::string& message() const noexcept { return message_; }

    // The case's text before its message ("Inference failed: "), or the whole
    // text of a fixed-text case.
    static const char* description(Case errorCase);

private:
    SortformerError(Case errorCase, std::string message);

    std::string message_;
};

} // namespace kestrune
