/*
 * Reduces the language setting to a trimmed code or to nothing, and builds the English test on
 * that result.
 */
#include "TranscriptionLanguageResolver.h"

#include <QStringList>

namespace velmora::TranscriptionLanguageResolver {

std::optional<QString> resolvedLanguage(const QString& selectedLanguage) {
    const QString trimmed = selectedLanguage.trimmed();
    // The comparison is case-sensitive: " auto " yields nothing, while "Auto" passes through as if
    // it were a code.
    if (trimmed.isEmpty() || trimmed == QLatin1String("auto")) {
        return std::nullopt;
    }
    return trimmed;
}

bool isEnglishSession(const QString& selectedLanguage) {
    const auto language = resolvedLanguage(selectedLanguage);
    if (!language) {
        return false;
    }
    const QString normalized = language->trimmed().replace(u'_', u'-').toLower();
    // "en_GB" becomes "en-gb" and then "en", which matches; "english" stays one piece and does
    // not. A lone "-" leaves no pieces, hence the emptiness check before first().
    const QStringList pieces = normalized.split(u'-', Qt::SkipEmptyParts);
    return !pieces.isEmpty() && pieces.first() == QLatin1String("en");
}

} // namespace velmora::TranscriptionLanguageResolver
