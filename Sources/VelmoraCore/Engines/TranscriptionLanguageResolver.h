#pragma once

#include <QString>

#include <optional>

// Turns the selected transcription language setting into what engines take.
namespace velmora::TranscriptionLanguageResolver {

// The selected language trimmed of white space; absent (automatic detection)
// when that is empty or exactly "auto". No case folding.
std::optional<QString> resolvedLanguage(const QString& selectedLanguage);

// Whether the selected language is English ("en", "EN", "en-US", "en_gb"...).
bool isEnglishSession(const QString& selectedLanguage);

} // namespace velmora::TranscriptionLanguageResolver
