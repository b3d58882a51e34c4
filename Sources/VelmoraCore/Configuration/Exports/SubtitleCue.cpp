/*
 * Splits at line feeds and rejoins the kept lines untrimmed: "a\n \n b" becomes "a\n b", and
 * all-blank text becomes empty.
 */
#include "SubtitleCue.h"

#include <QStringList>

namespace velmora {

SubtitleCue SubtitleCue::make(double start, double end, const QString& text) {
    QStringList kept;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) {
            kept.append(line);
        }
    }
    return SubtitleCue{start, end, kept.join(QLatin1Char('\n'))};
}

} // namespace velmora
