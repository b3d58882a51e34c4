#pragma once

#include "Velmora/Design/VLSpacing.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QColor>
#include <QWidget>

class QHBoxLayout;

namespace velmora {

class VLAnimationDriver;

// The frame both rows of the local model panel share: one padded horizontal
// line whose background lights while the pointer is over it (the surface at
// half opacity, along the quick spring) and carries a faint tint of the
// primary colour while the row is the chosen one.
class OllamaModelRowFrame : public QWidget {
    Q_OBJECT

public:
    // The row's padding; the panel's section headers share the horizontal one.
    static constexpr int horizontalPadding = VLSpacing::large;
    static constexpr int verticalPadding = VLSpacing::medium;
    static constexpr double selectedTintOpacity = 0.05;
    static constexpr double hoverOpacity = 0.5;

    ~OllamaModelRowFrame() override;

    bool isHovered() const { return hovered_; }
    bool isSelectedTint() const { return selectedTint_; }
    // What the background is filled with now.
    QColor backgroundColor() const;

protected:
    OllamaModelRowFrame(ContinuousClock& clock, QWidget* parent);

    QHBoxLayout& rowLayout() const { return *layout_; }
    ContinuousClock& clock() const { return clock_; }
    void setSelectedTint(bool selected);

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(bool hovered);

    ContinuousClock& clock_;
    QHBoxLayout* layout_;
    VLAnimationDriver* hover_;
    bool hovered_ = false;
    bool selectedTint_ = false;
};

} // namespace velmora
