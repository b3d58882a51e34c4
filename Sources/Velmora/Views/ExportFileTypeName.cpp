/*
 * Asks Qt's MIME database about a made-up file name, going by its extension alone, so no such file
 * has to exist.
 */
#include "ExportFileTypeName.h"

#include <QMimeDatabase>

namespace velmora {

QString exportFileTypeName(const QString& extension, const QString& fallback) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("export.") + extension,
                                                           QMimeDatabase::MatchExtension);
    // An unknown extension yields the default type, which is valid, so isValid() alone would not
    // lead to the fallback.
    if (!type.isValid() || type.isDefault() || type.comment().isEmpty()) {
        return fallback;
    }
    return type.comment();
}

} // namespace velmora
