#pragma once

#include "PocketTtsConstantsBundle.h"
#include "PocketTtsVoiceCacheSnapshot.h"
#include "PocketTtsVoiceData.h"
#include "SafetensorsTensor.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune {

// Reads the "constants_bin" folder of a PocketTTS language pack: the
// constants bundle and the shipped voices, which are safetensors files of
// per-layer key-value caches. Every call reads its files again; nothing is
// kept between calls. Files that cannot be read throw the file system's
// error (PlatformError) unchanged; everything else throws LoadError.
class PocketTtsConstantsLoader {
public:
    PocketTtsConstantsLoader() = delete;

    // A file that does not hold what it should. It has no text of its own:
    // what() is the generic description of an undescribed error, naming the
    // case's number; the message and numbers are its fields.
    class LoadError : public std::runtime_error {
    public:
        enum class Case {
            // A missing file, or a voice name with nothing usable in it.
            fileNotFound,
            // A file or tensor of the wrong size, or out of bounds.
            invalidSize,
            // A structurally wrong safetensors file.
            malformed,
            // "tokenizer.model" is not a tokenizer model.
            tokenizerLoadFailed,
        };

        static LoadError fileNotFound(std::string name);
        static LoadError invalidSize(std::string message, std::int64_t expected,
                                     std::int64_t actual);
        static LoadError malformed(std::string message);
        static LoadError tokenizerLoadFailed(std::string description);

        Case errorCase() const noexcept { return case_; }
        // The file name or message the error carries.
        const std::string& text() const noexcept { return text_; }
        // The numbers of invalidSize; 0 for the other cases.
        std::int64_t expected() const noexcept { return expected_; }
        std::int64_t actual() const noexcept { return actual_; }

    private:
        LoadError(Case errorCase, std::string text, std::int64_t expected, std::int64_t actual);

        Case case_;
        std::string text_;
        std::int64_t expected_;
        std::int64_t actual_;
    };

    // The bundle of the language-pack folder `languagePack`, read from its
    // "constants_bin" in the order "bos_emb.bin", "text_embed_table.bin",
    // "tokenizer.model", "bos_before_voice.bin"; the first failure ends it.
    static PocketTtsConstantsBundle load(const std::filesystem::path& languagePack);

    // The shipped voice `name` of the language-pack folder. The name keeps
    // only its letters, numbers and "_" ("alba!" reads "alba.safetensors").
    static PocketTtsVoiceData loadVoice(const std::string& name,
                                        const std::filesystem::path& languagePack);

    // `name` with only its letters, numbers and "_" kept; the file name of
    // the voice is this plus ".safetensors".
    static std::string sanitizedVoiceName(const std::string& name);

    // The 1024 values of "bos_before_voice.bin" in the "constants_bin"
    // folder; nothing when the file is absent.
    static std::optional<std::vector<float>>
    loadBosBeforeVoiceIfPresent(const std::filesystem::path& constantsFolder);

    // The per-layer caches of the voice file `file`; `voiceName` starts
    // every message.
    static PocketTtsVoiceCacheSnapshot loadVoiceSnapshot(const std::filesystem::path& file,
                                                         const std::string& voiceName);

    // The tensors named in the header of the safetensors bytes `data`;
    // `fileLabel` starts every message. Every tensor lies inside `data`.
    static SafetensorsTensors parseSafetensors(std::span<const std::uint8_t> data,
                                               const std::string& fileLabel);
};

} // namespace kestrune
