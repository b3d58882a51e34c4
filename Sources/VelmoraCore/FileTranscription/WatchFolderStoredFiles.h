#pragma once

#include "VelmoraCore/FileTranscription/WatchFolderQueuedFile.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

class UserDefaultsStore;

// The pending and completed lists of every watched folder, kept in the
// settings store as data: the UTF-8 of one compact JSON object from folder
// path to that folder's records in list order. Each operation touches one
// folder's member under one key.
namespace WatchFolderStoredFiles {

// The folder's list under key; empty when nothing is stored, the data does
// not decode, or the folder has no member.
QList<WatchFolderQueuedFile> load(const UserDefaultsStore& defaults, const QString& key,
                                  const QString& folderPath);
// Sets the folder's member to files, or removes it when files is empty;
// removes the key once no member is left. Data that does not decode is
// replaced by an object holding this folder alone.
void persist(UserDefaultsStore& defaults, const QString& key, const QString& folderPath,
             const QList<WatchFolderQueuedFile>& files);

// The stored object when every member is a list of well-formed records.
std::optional<QJsonObject> decode(const QByteArray& data);

} // namespace WatchFolderStoredFiles

} // namespace velmora
