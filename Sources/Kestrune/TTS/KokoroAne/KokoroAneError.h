/*
 * Defines the engine's error type and the case values that tell its failures apart. A catcher can
 * branch on the case, show the description, and for a failed stage follow the stored pointer to
 * the original exception. Because the constructor is private, outside code creates new errors
 * through the static factories, which keeps each case and its wording together.
 */
#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of KokoroAneError.
enum class KokoroAneErrorCase {
    modelNotLoaded,
    downloadFailed,
    vocabMissing,
    vocabParseFailed,
    voicePackMissing,
    invalidVoicePack,
    phonemeSequenceTooLong,
    // Covers both a text that the variant cannot turn into phonemes and an array whose value count
    // does not fit its shape.
    inputProcessingFailed,
    acousticFramesExceedCap,
    predictionFailed,
    unexpectedOutputShape,
    audioConversionFailed,
};

// Every failure of the Kokoro engine. what() is the user-facing description.
class KokoroAneError : public CaseError<KokoroAneErrorCase> {
public:
    using Case = KokoroAneErrorCase;

    static KokoroAneError modelNotLoaded(const std::string& name);
    static KokoroAneError downloadFailed(const std::string& detail);
    static KokoroAneError vocabMissing(const std::filesystem::path& file);
    static KokoroAneError vocabParseFailed(const std::filesystem::path& file,
                                           const std::string& reason);
    static KokoroAneError voicePackMissing(const std::filesystem::path& file);
    static KokoroAneError invalidVoicePack(const std::string& detail);
    static KokoroAneError phonemeSequenceTooLong(long long characterCount);
    static KokoroAneError inputProcessingFailed(const std::string& detail);
    static KokoroAneError acousticFramesExceedCap(long long have, long long cap);
    // `underlying` is the failure the stage's model raised; the description
    // quotes its own.
    static KokoroAneError predictionFailed(const std::string& stage, std::exception_ptr underlying);
    static KokoroAneError unexpectedOutputShape(const std::string& stage,
                                                const std::string& expected,
                                                const std::string& got);
    static KokoroAneError audioConversionFailed(const std::string& detail);

    // The failure behind predictionFailed; empty for every other case.
    const std::exception_ptr& underlying() const noexcept { return underlying_; }

private:
    // `underlying` defaults to null, so the factories that have no causing exception can leave it
    // out.
    KokoroAneError(Case errorCase, const std::string& description,
                   std::exception_ptr underlying = nullptr);

    // An exception_ptr shares ownership, so copies of this error refer to the same exception
    // object and keep it alive.
    std::exception_ptr underlying_;
};

} // namespace kestrune
