/*
 * Takes a snapshot of a file's metadata, so that two snapshots can be compared with ==.
 */
#include "ModelFileIdentity.h"

#include <QFileInfo>

namespace velmora {

ModelFileIdentity ModelFileIdentity::of(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists()) {
        // The default value has exists false, so all missing files compare equal, whatever their
        // paths.
        return {};
    }
    return {
        .exists = true,
        .size = file.size(),
        .modified = file.lastModified(),
        .changed = file.metadataChangeTime(),
    };
}

} // namespace velmora
