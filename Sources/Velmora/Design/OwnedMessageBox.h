#pragma once

#include "MessageBoxOwner.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace velmora {

// A message box that belongs to a window of the program: shown (by show(),
// open() or exec()), it is a dialog of its owner's window, in front of it
// and prepared by the owner (out of the taskbar); it takes its place centred
// over the owner while the owner shows, else on its screen, within the
// screen's free area, once it has laid itself out for its texts, before the
// window manager maps it, and again once the window manager has framed it,
// should it have placed the box elsewhere (a busy window manager may map it
// before it saw the position). It has no parent widget, as the owner may go
// while the box stays.
class OwnedMessageBox final : public QMessageBox {
public:
    explicit OwnedMessageBox(MessageBoxOwner owner);

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    // How often the box is placed again to the frame it was given.
    static constexpr int framedPlacementChecks = 3;
    // X11 tells the frame's size in a property Qt reads without an event of
    // its own: until the box stands where its frame puts it, the frame is
    // looked at this often, for as long as the window manager may take.
    static constexpr int framePollMilliseconds = 50;
    static constexpr int framePolls = 60;

    // Where the box goes with `frame` around it.
    QRect placed(const QMargins& frame) const;
    // Once the frame is known: moves the box to its place if it is not
    // there (while checks are left); whether it stands there now.
    bool takePlaceInFrame();

    const QPointer<QWidget> owner_;
    const std::function<void(QWidget&)> prepareWindow_;
    int placementChecks_ = 0;
    int framePollsLeft_ = 0;
    QTimer framePoll_;
};

} // namespace velmora
