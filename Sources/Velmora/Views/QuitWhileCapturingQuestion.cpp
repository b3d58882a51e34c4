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
// itself out for its texts, before the window manager maps it, and again
// once the window manager has framed it, should it have placed the box
// elsewhere (a busy window manager may map it before it saw the position).
class QuestionBox final : public QMessageBox {
public:
    explicit QuestionBox(QWidget* owner) : owner_(owner) {}

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        placementChecks_ = framedPlacementChecks;
        setGeometry(
            placed(owner_ ? WindowPlacement::frame(*owner_) : WindowPlacement::frame(*this)));
    }

    bool event(QEvent* event) override {
        const bool handled = QMessageBox::event(event);
        if (placementChecks_ > 0 && isVisible() && frameGeometry() != geometry() &&
            (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
             event->type() == QEvent::WindowActivate)) {
            const QRect target = placed(WindowPlacement::frame(*this));
            if (target.topLeft() != pos()) {
                --placementChecks_;
                setGeometry(target);
            } else if (event->type() == QEvent::WindowActivate) {
                placementChecks_ = 0;
            }
        }
        return handled;
    }

private:
    // How often the box is placed again to the frame it was given.
    static constexpr int framedPlacementChecks = 3;

    // Where the box goes with `frame` around it: centred over its owner
    // while the owner shows, else on its screen, within the free area.
    QRect placed(const QMargins& frame) const {
        const std::optional<QRect> over =
            owner_ && owner_->isVisible() ? std::optional(owner_->frameGeometry()) : std::nullopt;
        const QRect free =
            over ? WindowPlacement::freeAreaAt(over->center()) : WindowPlacement::freeArea(*this);
        return WindowPlacement::geometry(size(), size(), free, frame, over);
    }

    const QPointer<QWidget> owner_;
    int placementChecks_ = 0;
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
