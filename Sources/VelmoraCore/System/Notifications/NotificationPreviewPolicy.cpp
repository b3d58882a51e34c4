/*
 * Builds the body of the completion notice, testing the previews setting first so that transcript
 * text reaches the result only when previews are on.
 */
#include "NotificationPreviewPolicy.h"

#include "VelmoraCore/AppProfile/AppBranding.h"

#include <QTextBoundaryFinder>

namespace velmora::NotificationPreviewPolicy {

namespace {

// The first `limit` grapheme clusters of text.
QString leadingCharacters(const QString& text, int limit) {
    if (limit <= 0) {
        return {};
    }
    // Cutting at cluster boundaries keeps combined marks with their base: with limit 2, "h", "e"
    // and a combining accent give boundaries 1 and 3, so three code units are kept.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count == limit) {
            return text.left(finder.position());
        }
    }
    return text;
}

} // namespace

QString transcriptionBody(const QString& preview, bool previewsEnabled, int previewLimit) {
    if (!previewsEnabled) {
        return AppBranding::displayName +
               QStringLiteral(" finished transcribing. Open the app to review the text.");
    }
    const QString trimmed = preview.trimmed();
    if (trimmed.isEmpty()) {
        return AppBranding::displayName + QStringLiteral(" finished transcribing.");
    }
    return leadingCharacters(trimmed, previewLimit);
}

} // namespace velmora::NotificationPreviewPolicy
