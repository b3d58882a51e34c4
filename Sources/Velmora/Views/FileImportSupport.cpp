/*
 * Runs a modal file dialog for one existing audio or video file and passes the chosen path to a
 * callback, whose answer becomes the result. The AppState overload only wraps the state in such a
 * callback and shares the rest. The dialog's filter is gathered from the MIME database anew for
 * each panel.
 */
#include "FileImportSupport.h"

#include "Velmora/Models/AppState.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace velmora {

namespace {

const QString panelTitle = QStringLiteral("Import to Transcripts");
const QString panelMessage =
    QStringLiteral("Choose one saved audio or video file for a transcript. Use Meetings for call "
                   "recordings that need summaries and action items.");

// The message above everything else of the panel.
void addMessage(QFileDialog& panel) {
    // The cast gives null when the dialog has no grid layout; the panel then simply goes without
    // the message.
    auto* grid = qobject_cast<QGridLayout*>(panel.layout());
    if (grid == nullptr) {
        return;
    }
    auto* label = new QLabel(panelMessage, &panel);
    label->setObjectName(QStringLiteral("importPanelMessage"));
    label->setWordWrap(true);
    grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

QString FileImportSupport::nameFilter() {
    QStringList patterns;
    for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
        if (type.name().startsWith(u"audio/") || type.name().startsWith(u"video/")) {
            patterns.append(type.globPatterns());
        }
    }
    // std::unique drops only neighbouring duplicates, so the sort has to come first: *.b, *.a, *.b
    // becomes *.a, *.b, *.b and then *.a, *.b.
    std::sort(patterns.begin(), patterns.end());
    patterns.erase(std::unique(patterns.begin(), patterns.end()), patterns.end());
    // Qt reads the patterns from inside the parentheses, separated by spaces.
    return QStringLiteral("Audio or video files (%1)").arg(patterns.join(u' '));
}

bool FileImportSupport::presentImporter(AppState& appState, QWidget* parent) {
    // The panel runs an event loop of its own, in which the application
    // may end.
    const QPointer<AppState> state(&appState);
    // Once the state is destroyed the pointer reads as null, and the import answers false without
    // calling it.
    return presentImporter(
        [state](const std::filesystem::path& file) { return state && state->transcribeFile(file); },
        parent);
}

bool FileImportSupport::presentImporter(
    const std::function<bool(const std::filesystem::path&)>& transcribe, QWidget* parent) {
    QFileDialog panel(parent, panelTitle, QString(), nameFilter());
    panel.setObjectName(QStringLiteral("importPanel"));
    // Must precede addMessage, which needs the widgets and layout of Qt's own dialog; a native
    // panel offers no layout to add to.
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setWindowModality(Qt::ApplicationModal);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setLabelText(QFileDialog::Accept, panelTitle);
    addMessage(panel);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) {
        return false;
    }
    return transcribe(std::filesystem::path(panel.selectedFiles().constFirst().toStdString()));
}

} // namespace velmora
