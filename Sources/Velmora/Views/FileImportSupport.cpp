#include "FileImportSupport.h"

#include "VelmoraCore/Audio/AudioFileConverter.h"

#include <QFileDialog>
#include <QStringList>

#include <algorithm>

namespace velmora {

QString FileImportSupport::nameFilter() {
    QStringList patterns;
    for (const QString& extension : AudioFileConverter::supportedExtensions()) {
        patterns.append(QStringLiteral("*.") + extension);
    }
    std::sort(patterns.begin(), patterns.end());
    return QStringLiteral("Audio or video files (%1)").arg(patterns.join(u' '));
}

bool FileImportSupport::presentImporter(
    const std::function<bool(const std::filesystem::path&)>& transcribe, QWidget* parent) {
    QFileDialog panel(parent, QStringLiteral("Import to Transcripts"), QString(), nameFilter());
    panel.setObjectName(QStringLiteral("importPanel"));
    panel.setWindowModality(Qt::ApplicationModal);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setLabelText(QFileDialog::Accept, QStringLiteral("Import to Transcripts"));
    panel.setToolTip(QStringLiteral("Choose one saved audio or video file for a transcript. Use "
                                    "Meetings for call recordings that need summaries and action "
                                    "items."));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) {
        return false;
    }
    return transcribe(std::filesystem::path(panel.selectedFiles().constFirst().toStdString()));
}

} // namespace velmora
