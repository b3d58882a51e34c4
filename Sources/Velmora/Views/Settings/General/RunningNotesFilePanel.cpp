/*
 * Sets up a save dialog from a request, opens it and passes the outcome to the completion when the
 * dialog finishes.
 */
#include "RunningNotesFilePanel.h"

#include <QFileDialog>

namespace velmora {

void RunningNotesFilePanel::present(QWidget& parent, const Request& request,
                                    Completion completion) {
    // No pointer needs keeping: the panel belongs to parent and deletes itself once closed.
    auto* panel = new QFileDialog(&parent);
    panel->setObjectName(QStringLiteral("runningNotesFilePanel"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    // Choosing an existing file appends to it later; nothing is replaced.
    panel->setOption(QFileDialog::DontConfirmOverwrite);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setWindowTitle(prompt);
    panel->setLabelText(QFileDialog::Accept, prompt);
    panel->setNameFilter(request.nameFilter);
    panel->setDefaultSuffix(request.defaultSuffix);
    // The directory comes first because a bare file name is looked up in the panel's current
    // directory.
    panel->setDirectory(request.directory);
    panel->selectFile(request.fileName);
    // The finished signal comes for accepting and cancelling alike, so both get an answer.
    // Deletion on close is deferred, which keeps panel valid in here.
    QObject::connect(panel, &QFileDialog::finished, panel,
                     [panel, completion = std::move(completion)](int result) {
                         const QStringList chosen = panel->selectedFiles();
                         if (result != QDialog::Accepted || chosen.isEmpty() ||
                             chosen.constFirst().isEmpty()) {
                             completion(std::nullopt);
                             return;
                         }
                         completion(chosen.constFirst());
                     });
    panel->open();
}

} // namespace velmora
