#include "QuitWhileCapturingQuestion.h"

#include "Velmora/Design/WindowPlacement.h"
#include "VelmoraCore/Dictation/RecordingState.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QWindow>

#include <utility>

namespace velmora {
namespace {

// The question box, which takes its place over its owner once it has laid
// itself out for its texts, before the window manager maps it.
class QuestionBox final : public QMessageBox {
public:
    explicit QuestionBox(QWidget* owner) : owner_(owner) {}

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        const std::optional<QRect> over =
            owner_ && owner_->isVisible() ? std::optional(owner_->frameGeometry()) : std::nullopt;
        const QRect free =
            over ? WindowPlacement::freeAreaAt(over->center()) : WindowPlacement::freeArea(*this);
        // Not framed yet, it is taken to get its owner's frame.
        const QMargins frame =
            owner_ ? WindowPlacement::frame(*owner_) : WindowPlacement::frame(*this);
        setGeometry(WindowPlacement::geometry(size(), size(), free, frame, over));
    }

private:
    const QPointer<QWidget> owner_;
};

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
QuitWhileCapturingQuestion::present(Capture capture, const Owner& owner,
                                    std::function<void(bool quits)> answered) {
    auto box = std::make_unique<QuestionBox>(owner.window);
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
    QObject::connect(box.get(), &QMessageBox::buttonClicked, box.get(),
                     [confirm, answered = std::move(answered)](QAbstractButton* button) {
                         if (answered) {
                             answered(button == confirm);
                         }
                     });
    // In front of its owner and out of the taskbar, as a dialog of it;
    // parented to no window, as the owner may go while the question stays.
    box->winId();
    if (owner.window != nullptr && owner.window->windowHandle() != nullptr) {
        box->windowHandle()->setTransientParent(owner.window->windowHandle());
    }
    if (owner.prepareWindow) {
        owner.prepareWindow(*box);
    }
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

} // namespace velmora
