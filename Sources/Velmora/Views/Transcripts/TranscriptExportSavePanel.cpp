#include "TranscriptExportSavePanel.h"

#include "VelmoraCore/Configuration/Exports/TranscriptExportSupport.h"

#include <QFileDialog>

namespace velmora {

namespace {

QString contentTypeName(TranscriptExportFormat format) {
    switch (format) {
    case TranscriptExportFormat::json:
        return QStringLiteral("JSON");
    case TranscriptExportFormat::csv:
        return QStringLiteral("Comma-separated values");
    case TranscriptExportFormat::txt:
    case TranscriptExportFormat::md:
    case TranscriptExportFormat::srt:
    case TranscriptExportFormat::vtt:
        break;
    }
    return QStringLiteral("Plain text");
}

} // namespace

TranscriptExportSavePanel::Request TranscriptExportSavePanel::request(TranscriptExportFormat format,
                                                                      const QString& appName) {
    const QString extension = fileExtension(format);
    return Request{
        .fileName = TranscriptExportSupport::suggestedFilename(appName, QStringLiteral("export")) +
                    u'.' + extension,
        .nameFilter = QStringLiteral("%1 (*.%2)").arg(contentTypeName(format), extension),
        .defaultSuffix = extension,
    };
}

void TranscriptExportSavePanel::present(QWidget& parent, const Request& request,
                                        Completion completion) {
    auto* panel = new QFileDialog(&parent);
    panel->setObjectName(QStringLiteral("exportSavePanel"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setNameFilter(request.nameFilter);
    panel->setDefaultSuffix(request.defaultSuffix);
    panel->selectFile(request.fileName);
    QObject::connect(panel, &QFileDialog::finished, panel,
                     [panel, completion = std::move(completion)](int result) {
                         const QStringList chosen = panel->selectedFiles();
                         if (result != QDialog::Accepted || chosen.isEmpty()) {
                             completion(std::nullopt);
                             return;
                         }
                         completion(std::filesystem::path(chosen.constFirst().toStdString()));
                     });
    panel->open();
}

} // namespace velmora
