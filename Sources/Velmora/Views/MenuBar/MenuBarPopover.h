#pragma once

#include <QRect>
#include <QWidget>

#include <memory>

namespace velmora {

// The frameless popup under the tray icon that carries the menu-bar view.
// It closes when the user clicks elsewhere. Placed centred under the icon
// (above it when the icon sits at the bottom of the screen), or at the
// pointer when the tray tells no icon geometry; always inside the screen.
class MenuBarPopover final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 320;

    explicit MenuBarPopover(QWidget* parent = nullptr);

    // The view shown; the popover owns it.
    void setContent(std::unique_ptr<QWidget> content);
    // The height asked for; the popover grows beyond it when its content
    // needs more, so nothing is ever cut off at the bottom.
    void setContentHeight(double height);
    // Opens next to `anchor` (global coordinates), or at the pointer when it
    // is empty.
    void showRelativeTo(const QRect& anchor);
    // Where the popover opens for an anchor, a pointer and the screen's
    // available area.
    static QPoint placement(const QRect& anchor, const QPoint& pointer, const QSize& size,
                            const QRect& screenArea);

protected:
    bool event(QEvent* event) override;

private:
    void fitContent();
    int contentNeed() const;

    int requestedHeight_ = 0;
};

} // namespace velmora
