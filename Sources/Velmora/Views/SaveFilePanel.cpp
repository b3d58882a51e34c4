/*
 * Opens a save dialog that owns itself and turns its finish into one call of the completion, with
 * a path or with nothing.
 */
#include "SaveFilePanel.h"

#include <QFileDialog>

namespace velmora {

void openSaveFilePanel(QWidget& parent, const SaveFilePanelOptions& options,
                       std::function<void(std::optional<std::filesystem::path>)> completion) {
    auto* panel = new QFileDialog(&parent, options.title);
    panel->setObjectName(options.objectName);
    // No pointer is kept outside the handler below, so the dialog has to delete itself on closing;
    // its parent deletes it if that goes first.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setNameFilter(options.nameFilter);
    panel->setDefaultSuffix(options.defaultSuffix);
    panel->selectFile(options.fileName);
    QObject::connect(panel, &QFileDialog::finished, panel,
                     [panel, completion = std::move(completion)](int result) {
                         const QStringList chosen = panel->selectedFiles();
                         // A rejected dialog can still have a file selected, so the result code
                         // decides; the empty check guards constFirst().
                         if (result != QDialog::Accepted || chosen.isEmpty()) {
                             completion(std::nullopt);
                             return;
                         }
                         completion(std::filesystem::path(chosen.constFirst().toStdString()));
                     });
    panel->open();
}

} // namespace velmora
