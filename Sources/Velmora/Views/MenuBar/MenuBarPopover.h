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
    // The height planned for what the popover shows; it stands until the
    // content is laid out. From then on the popover is exactly as tall as
    // its content needs: nothing is cut off at the bottom, and no empty
    // band is left between the cards and the bottom bar.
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
