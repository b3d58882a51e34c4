/*
 * Carries a pack description from the type level to run time, so that ordinary functions can
 * handle any pack without being templates. of() copies the static members of a `Config` into owned
 * strings, and the result no longer depends on the description's storage.
 */
#pragma once

#include "Kestrune/Repo.h"
#include "ParakeetLanguageModelConfig.h"

#include <optional>
#include <string>

namespace kestrune {

// The values of a language pack description, as data.
struct ParakeetLanguagePack {
    int blankId = 0;
    Repo repo = Repo::parakeetV3;
    std::string displayName;
    std::string logCategory;
    std::string preprocessorFile;
    std::string encoderFile;
    std::string decoderFile;
    std::string vocabularyFile;
    std::optional<std::string> jointFile;
    bool hasFp32Encoder = false;
    std::optional<std::string> fp32EncoderFile;

    template <ParakeetLanguageModelConfig Config>
    static ParakeetLanguagePack of() {
        // An absent name stays absent rather than becoming an empty string, because the loader
        // tests for presence to decide whether a joint or second encoder exists.
        const auto optionalText = [](const std::optional<std::string_view>& text) {
            return text ? std::optional<std::string>(*text) : std::nullopt;
        };
        // Values are matched to fields by position. Keep this order equal to the declaration
        // order: two swapped names, such as displayName and logCategory, would still compile.
        return ParakeetLanguagePack{
            Config::blankId,
            Config::repo,
            std::string(Config::displayName),
            std::string(Config::logCategory),
            std::string(Config::preprocessorFile),
            std::string(Config::encoderFile),
            std::string(Config::decoderFile),
            std::string(Config::vocabularyFile),
            optionalText(Config::jointFile),
            Config::hasFp32Encoder,
            optionalText(Config::fp32EncoderFile),
        };
    }

    friend bool operator==(const ParakeetLanguagePack&, const ParakeetLanguagePack&) = default;
};

} // namespace kestrune
