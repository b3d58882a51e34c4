#include "ApplicationIcon.h"

#include <QDir>

namespace velmora {

QIcon ApplicationIcon::icon(const std::optional<QString>& entryIcon) {
    if (!entryIcon || entryIcon->isEmpty()) {
        return {};
    }
    const QIcon found =
        QDir::isAbsolutePath(*entryIcon) ? QIcon(*entryIcon) : QIcon::fromTheme(*entryIcon);
    // An image that does not decode draws nothing.
    if (found.isNull() || found.pixmap(32).isNull()) {
        return {};
    }
    return found;
}

} // namespace velmora
