#include "SubtitleCue.h"

#include <QRegularExpression>
#include <QStringList>

namespace velmora {

SubtitleCue SubtitleCue::make(double start, double end, const QString& text) {
    // WebVTT and SubRip readers end a line at CR, LF and CR LF alike.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList kept;
    for (const QString& line : text.split(lineBreak)) {
        if (!line.trimmed().isEmpty()) {
            kept.append(line);
        }
    }
    return SubtitleCue{start, end, kept.join(QLatin1Char('\n'))};
}

QString SubtitleCue::webVTTText() const {
    QString escaped = text;
    // The ampersand first, so the other escapes keep theirs.
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    escaped.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    escaped.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return escaped;
}

QString SubtitleCue::subRipText() const {
    QString kept = text;
    kept.replace(QStringLiteral("-->"), QStringLiteral("--\u2060>"));
    // "<" before a letter or "/" opens a markup tag for SubRip readers.
    static const QRegularExpression tagOpening(QStringLiteral("<(?=[A-Za-z/])"));
    kept.replace(tagOpening, QStringLiteral("<\u2060"));
    return kept;
}

} // namespace velmora
