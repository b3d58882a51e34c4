/*
 * Carries a meeting export from a proposed file name to a written file. The request is built first
 * from the title and format, then handed to a presenter together with a completion that owns the
 * rendered text. The completion runs when a location is chosen or the panel is cancelled; it does
 * the writing itself and opens a warning if that fails. Nothing here blocks while the user
 * decides.
 */
#include "MeetingExportSavePanel.h"

#include "Velmora/Views/ExportFileTypeName.h"
#include "Velmora/Views/SaveFilePanel.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Library/Exports/TranscriptExportSupport.h"
#include "VelmoraCore/Meetings/Exports/MeetingExportFile.h"
#include "VelmoraCore/Meetings/Presentation/MeetingDetailPresentationSupport.h"

#include <QMessageBox>
#include <QPointer>

namespace velmora {

namespace {

const QString plainText = QStringLiteral("Plain text");

QString contentTypeName(MeetingTranscriptExportFormat format) {
    switch (format) {
    case MeetingTranscriptExportFormat::plainText:
    case MeetingTranscriptExportFormat::markdown:
        return plainText;
    case MeetingTranscriptExportFormat::json:
        return QStringLiteral("JSON");
    // Subtitle formats are named after their extension, with the plain text name passed along as
    // the fallback.
    case MeetingTranscriptExportFormat::subRip:
    case MeetingTranscriptExportFormat::webVTT:
        return exportFileTypeName(fileExtension(format), plainText);
    }
    // Every format listed above returns from the switch, so a new one needs its own case; falling
    // through to this point is undefined behaviour.
    Q_UNREACHABLE();
    return plainText;
}

void showSaveFailure(QWidget& parent, const QString& description) {
    auto* alert = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Export Failed"),
        TranscriptExportSupport::saveFailureMessage(AppBranding::displayName, description),
        QMessageBox::NoButton, &parent);
    alert->setObjectName(QStringLiteral("meetingExportFailedAlert"));
    // The alert is opened without waiting, so no caller is left to delete it; it frees itself on
    // closing.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert->open();
}

} // namespace

MeetingExportSavePanel::Request
MeetingExportSavePanel::request(const QString& meetingTitle, MeetingTranscriptExportFormat format) {
    const QString extension = fileExtension(format);
    // The two-argument arg fills both places in one pass, so a percent sign in the type name is
    // not expanded again. An extension of json gives "JSON (*.json)".
    return Request{
        .fileName = MeetingDetailPresentationSupport::exportFileName(meetingTitle, format),
        .nameFilter = QStringLiteral("%1 (*.%2)").arg(contentTypeName(format), extension),
        .defaultSuffix = extension,
    };
}

void MeetingExportSavePanel::exportContent(QWidget& parent, QString content, const Request& request,
                                           const Presenter& presenter) {
    // The parent may be destroyed before the panel answers. The file is still written in that
    // case, and only the failure alert is dropped for want of a window.
    const QPointer<QWidget> owner(&parent);
    Completion completion =
        [owner, content = std::move(content)](std::optional<std::filesystem::path> location) {
            if (!location) {
                return;
            }
            // A returned value is the description of what went wrong; an empty result means the
            // write succeeded.
            const std::optional<QString> failure = MeetingExportFile::write(content, *location);
            if (failure && owner) {
                showSaveFailure(*owner, *failure);
            }
        };
    if (presenter) {
        presenter(parent, request, std::move(completion));
    } else {
        present(parent, request, std::move(completion));
    }
}

void MeetingExportSavePanel::present(QWidget& parent, const Request& request,
                                     Completion completion) {
    openSaveFilePanel(parent,
                      {.objectName = QStringLiteral("meetingExportSavePanel"),
                       .title = title.toString(),
                       .fileName = request.fileName,
                       .nameFilter = request.nameFilter,
                       .defaultSuffix = request.defaultSuffix},
                      std::move(completion));
}

} // namespace velmora
