#include "SubtitleCue.h"

#include <QStringList>

namespace velmora {

namespace {

// The lines of text, each ended by CR, LF or CR LF as WebVTT and SubRip
// readers end them. Read code unit by code unit, so text that is not valid
// UTF-16 (a lone surrogate) splits as any other.
QStringList linesOf(const QString& text) {
    QStringList lines;
    qsizetype lineStart = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar unit = text.at(index);
        if (unit != QLatin1Char('\r') && unit != QLatin1Char('\n')) {
            continue;
        }
        lines.append(text.mid(lineStart, index - lineStart));
        if (unit == QLatin1Char('\r') && index + 1 < text.size() &&
            text.at(index + 1) == QLatin1Char('\n')) {
            ++index;
        }
        lineStart = index + 1;
    }
    lines.append(text.mid(lineStart));
    return lines;
}

// Whether a "<" before `next` opens a markup tag for SubRip readers: before
// an ASCII letter or "/".
bool opensSubRipTag(QChar next) {
    return (next >= QLatin1Char('A') && next <= QLatin1Char('Z')) ||
           (next >= QLatin1Char('a') && next <= QLatin1Char('z')) || next == QLatin1Char('/');
}

} // namespace

SubtitleCue SubtitleCue::make(double start, double end, const QString& text) {
    QStringList kept;
    for (const QString& line : linesOf(text)) {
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
    QString arrowsKept = text;
    arrowsKept.replace(QStringLiteral("-->"), QStringLiteral("--\u2060>"));
    QString kept;
    kept.reserve(arrowsKept.size());
    for (qsizetype index = 0; index < arrowsKept.size(); ++index) {
        kept.append(arrowsKept.at(index));
        if (arrowsKept.at(index) == QLatin1Char('<') && index + 1 < arrowsKept.size() &&
            opensSubRipTag(arrowsKept.at(index + 1))) {
            kept.append(QChar(0x2060));
        }
    }
    return kept;
}

} // namespace velmora
