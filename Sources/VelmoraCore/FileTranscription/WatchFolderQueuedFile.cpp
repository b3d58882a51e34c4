#include "WatchFolderQueuedFile.h"

#include "VelmoraCore/FileTranscription/WatchFolderPathResolver.h"
#include "VelmoraCore/Support/JsonValueSupport.h"

#include <QJsonValue>

namespace velmora {

namespace {

const QString pathKey = QStringLiteral("path");
const QString fileSizeBytesKey = QStringLiteral("fileSizeBytes");
const QString modificationDateKey = QStringLiteral("modificationDate");

} // namespace

WatchFolderQueuedFile WatchFolderQueuedFile::make(const QString& path, qint64 fileSizeBytes,
                                                  double modificationDate) {
    return {WatchFolderPathResolver::standardizedPath(path), fileSizeBytes, modificationDate};
}

QJsonObject WatchFolderQueuedFile::toJson() const {
    return QJsonObject{
        {pathKey, path},
        {fileSizeBytesKey, fileSizeBytes},
        {modificationDateKey, modificationDate},
    };
}

std::optional<WatchFolderQueuedFile> WatchFolderQueuedFile::fromJson(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const QJsonValue path = object.value(pathKey);
    const std::optional<qint64> fileSizeBytes =
        JsonValueSupport::wholeNumber(object.value(fileSizeBytesKey));
    const QJsonValue modificationDate = object.value(modificationDateKey);
    if (!path.isString() || !fileSizeBytes || !modificationDate.isDouble()) {
        return std::nullopt;
    }
    return WatchFolderQueuedFile{path.toString(), *fileSizeBytes, modificationDate.toDouble()};
}

size_t qHash(const WatchFolderQueuedFile& file, size_t seed) noexcept {
    return qHashMulti(seed, file.path, file.fileSizeBytes, file.modificationDate);
}

} // namespace velmora
