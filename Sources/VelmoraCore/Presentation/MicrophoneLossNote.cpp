#include "MicrophoneLossNote.h"

#include "VelmoraCore/AppProfile/AppBranding.h"

#include <cmath>

namespace velmora {

QString MicrophoneLossNote::text(double secondsHeard) {
    return text(seconds(secondsHeard));
}

QString MicrophoneLossNote::text(const QString& secondsHeard) {
    if (secondsHeard == seconds(0.0)) {
        return nothingKeptText();
    }
    return QStringLiteral("Recording stopped: the microphone went away. ") +
           AppBranding::displayName + QStringLiteral(" kept what it heard (") + secondsHeard +
           QStringLiteral(" s).");
}

QString MicrophoneLossNote::nothingKeptText() {
    return QStringLiteral("Recording stopped: the microphone went away before ") +
           AppBranding::displayName + QStringLiteral(" heard anything. Nothing was kept.");
}

QString MicrophoneLossNote::seconds(double secondsHeard) {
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
