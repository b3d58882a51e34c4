#include "DictationTakeFile.h"

#include <QDir>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>

namespace velmora::DictationTakeFile {

std::filesystem::path folder() {
    return std::filesystem::path(QDir::tempPath().toStdString());
}

std::filesystem::path newPath(const std::filesystem::path& folder, const QDateTime& begins) {
    const QString name = QStringLiteral("velmora_%1_%2.wav")
                             .arg(begins.toSecsSinceEpoch())
                             .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    return folder / name.toStdString();
}

std::optional<QDateTime> beganAt(const std::string& fileName) {
    static const QRegularExpression pattern(QStringLiteral(
        "^velmora_([0-9]{1,12})_([0-9A-Fa-f]{8}(?:-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12})"
        "\\.wav$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromStdString(fileName));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return QDateTime::fromSecsSinceEpoch(match.captured(1).toLongLong(), QTimeZone::utc());
}

} // namespace velmora::DictationTakeFile
