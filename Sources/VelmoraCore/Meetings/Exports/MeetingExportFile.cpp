#include "MeetingExportFile.h"

#include <QSaveFile>

namespace velmora::MeetingExportFile {

std::optional<QString> write(const QString& content, const std::filesystem::path& location) {
    QSaveFile file(QString::fromStdString(location.string()));
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    const QByteArray data = content.toUtf8();
    // A file left uncommitted is dropped with its temporary copy.
    if (file.write(data) != data.size() || !file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

} // namespace velmora::MeetingExportFile
