#include "QuitWhileCapturingQuestion.h"

#include "Velmora/Design/OwnedMessageBox.h"
#include "VelmoraCore/Dictation/RecordingState.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace velmora {
namespace {

// What a window manager's title bar holds beside the title: the icon and
// three or four buttons. A message box makes itself only as wide as its
// title alone, so the window manager cuts the title short.
constexpr int titleBarButtonsRoom = 120;

// Widens the box's text column until the title fits beside the title bar's
// buttons. On the label itself, as the box rebuilds its layout whenever its
// style or icon changes.
void leaveRoomForTheTitle(QMessageBox& box) {
    auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (text == nullptr) {
        return;
    }
    QFont bold = box.font();
    bold.setBold(true);
    text->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(box.windowTitle()) +
                          titleBarButtonsRoom);
}

} // namespace

QuitWhileCapturingQuestion::Capture
QuitWhileCapturingQuestion::runningCapture(const RecordingState& recording, bool meetingCaptures) {
    if (recording.isActiveRecording() ||
        recording.stateCase() == RecordingState::Case::processing) {
        return Capture::dictation;
    }
    return meetingCaptures ? Capture::meeting : Capture::none;
}

QString QuitWhileCapturingQuestion::consequence(Capture capture) {
    switch (capture) {
    case Capture::meeting:
        return QStringLiteral(
            "A meeting is being recorded. Quitting will stop it and keep what was captured.");
    case Capture::dictation:
    case Capture::none:
        break;
    }
    return QStringLiteral(
        "A recording is in progress. Quitting will discard the current recording.");
}

std::unique_ptr<QMessageBox>
QuitWhileCapturingQuestion::present(Capture capture, MessageBoxOwner owner,
                                    std::function<void(bool quits)> answered) {
    auto box = std::make_unique<OwnedMessageBox>(std::move(owner));
    box->setObjectName(QStringLiteral("quitConfirmation"));
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Quit While Recording?"));
    box->setText(QStringLiteral("Quit While Recording?"));
    box->setInformativeText(consequence(capture));
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("quitCancelButton"));
    QPushButton* confirm = box->addButton(QStringLiteral("Quit"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("quitConfirmButton"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    leaveRoomForTheTitle(*box);
    QObject::connect(box.get(), &QMessageBox::buttonClicked, box.get(),
                     [confirm, answered = std::move(answered)](QAbstractButton* button) {
                         if (answered) {
                             answered(button == confirm);
                         }
                     });
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

} // namespace velmora
