#pragma once

#include "VLInteractiveButton.h"

#include <QColor>

#include <functional>
#include <optional>

namespace velmora {

class VLAnimationDriver;

// A selectable capsule chip: an optional symbol and a label. Selected, it
// shows dark text on its selection colour; otherwise secondary text on the
// surface, one step lighter while hovered. Clicking runs its action (the
// owner decides the selection). Pressed, it shrinks like every interactive
// button; the pointer becomes a hand over it. Assistive technologies read
// the label and, while selected, the checked state.
class HoverChip : public VLInteractiveButton {
    Q_OBJECT

public:
    HoverChip(QString label, std::optional<QString> icon, bool isSelected, QColor selectedColor,
              std::function<void()> action, QWidget* parent, ContinuousClock& clock);
    ~HoverChip() override;

    const QString& label() const { return label_; }
    const std::optional<QString>& icon() const { return icon_; }
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);
    const QColor& selectedColor() const { return selectedColor_; }
    bool isHovered() const { return hovered_; }

    QColor backgroundColor() const;
    QColor foregroundColor() const;
    QFont labelFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter& painter) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void nextCheckState() override;

private:
    void setHovered(bool hovered);

    const QString label_;
    const std::optional<QString> icon_;
    const QColor selectedColor_;
    const std::function<void()> action_;
    VLAnimationDriver* hoverDriver_;
    bool hovered_ = false;
};

} // namespace velmora
