#include "WatchFolderStoredFiles.h"

#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace velmora::WatchFolderStoredFiles {

namespace {

bool isListOfRecords(const QJsonValue& value) {
    if (!value.isArray()) {
        return false;
    }
    const QJsonArray records = value.toArray();
    return std::all_of(records.begin(), records.end(), [](const QJsonValue& record) {
        return WatchFolderQueuedFile::fromJson(record).has_value();
    });
}

std::optional<QJsonObject> storedObject(const UserDefaultsStore& defaults, const QString& key) {
    const std::optional<QByteArray> data = defaults.data(key);
    return data ? decode(*data) : std::nullopt;
}

} // namespace

std::optional<QJsonObject> decode(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    QJsonObject object = document.object();
    if (!std::all_of(object.begin(), object.end(), isListOfRecords)) {
        return std::nullopt;
    }
    return object;
}

QList<WatchFolderQueuedFile> load(const UserDefaultsStore& defaults, const QString& key,
                                  const QString& folderPath) {
    const std::optional<QJsonObject> object = storedObject(defaults, key);
    if (!object) {
        return {};
    }
    const QJsonArray records = object->value(folderPath).toArray();
    QList<WatchFolderQueuedFile> files;
    files.reserve(records.size());
    for (const QJsonValue& record : records) {
        files.append(*WatchFolderQueuedFile::fromJson(record));
    }
    return files;
}

void persist(UserDefaultsStore& defaults, const QString& key, const QString& folderPath,
             const QList<WatchFolderQueuedFile>& files) {
    QJsonObject object = storedObject(defaults, key).value_or(QJsonObject());
    if (files.isEmpty()) {
        object.remove(folderPath);
    } else {
        QJsonArray records;
        for (const WatchFolderQueuedFile& file : files) {
            records.append(file.toJson());
        }
        object.insert(folderPath, records);
    }
    if (object.isEmpty()) {
        defaults.removeObject(key);
        return;
    }
    defaults.setData(key, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace velmora::WatchFolderStoredFiles
