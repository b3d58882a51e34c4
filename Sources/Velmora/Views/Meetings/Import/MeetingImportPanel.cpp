/*
 * Runs a blocking file dialog, filtered by FileImportSupport, and converts the selection to a
 * filesystem path, or to none when the dialog is rejected or reports no file.
 */
#include "MeetingImportPanel.h"

#include "Velmora/Views/FileImportSupport.h"

#include <QFileDialog>

namespace velmora {

std::optional<std::filesystem::path> MeetingImportPanel::choose(QWidget& parent) {
    const QString panelTitle = QString::fromLatin1(title);
    QFileDialog panel(&parent, panelTitle, QString(), FileImportSupport::nameFilter());
    panel.setObjectName(QStringLiteral("meetingImportPanel"));
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setWindowModality(Qt::ApplicationModal);
    // Limits the selection to one existing file, so taking the first entry below loses nothing.
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(panel.selectedFiles().constFirst().toStdString());
}

} // namespace velmora
