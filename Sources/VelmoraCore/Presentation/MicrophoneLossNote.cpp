/*
 * Composes the sentence shown when a take loses its microphone or sound server. Lengths pass
 * through seconds() first, and the written result decides between the "kept" and "nothing kept"
 * wordings.
 */
#include "MicrophoneLossNote.h"

#include "VelmoraCore/AppProfile/AppBranding.h"

#include <cmath>

namespace velmora {

QString MicrophoneLossNote::text(double secondsHeard, Lost lost) {
    return text(seconds(secondsHeard), lost);
}

QString MicrophoneLossNote::text(const QString& secondsHeard, Lost lost) {
    // Compares the rounded text and not the number, so 0.04 s, written "0.0", also reads as
    // nothing kept. A caller passing its own text must write it as seconds() does for this to
    // match.
    if (secondsHeard == seconds(0.0)) {
        return nothingKeptText(lost);
    }
    return QStringLiteral("Recording stopped: ") + whatStopped(lost) + QStringLiteral(". ") +
           AppBranding::displayName + QStringLiteral(" kept what it heard (") + secondsHeard +
           QStringLiteral(" s).");
}

QString MicrophoneLossNote::nothingKeptText(Lost lost) {
    return QStringLiteral("Recording stopped: ") + whatStopped(lost) + QStringLiteral(" before ") +
           AppBranding::displayName + QStringLiteral(" heard anything. Nothing was kept.");
}

QString MicrophoneLossNote::whatStopped(Lost lost) {
    return lost == Lost::soundServer
               ? QStringLiteral("the sound server stopped (PulseAudio or PipeWire)")
               : QStringLiteral("the microphone went away");
}

QString MicrophoneLossNote::seconds(double secondsHeard) {
    // isfinite turns away NaN and infinity, which would otherwise appear in the sentence.
    const double known = std::isfinite(secondsHeard) && secondsHeard > 0 ? secondsHeard : 0.0;
    return QString::number(known, 'f', 1);
}

std::optional<QString>
MicrophoneLossNote::besideClipboardNote(const std::optional<QString>& note,
                                        const std::optional<QString>& clipboardNote) {
    if (!note) {
        return clipboardNote;
    }
    if (!clipboardNote) {
        return note;
    }
    return *note + u'\n' + *clipboardNote;
}

} // namespace velmora
