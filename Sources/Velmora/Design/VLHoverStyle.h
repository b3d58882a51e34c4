#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QObject>

class QWidget;

namespace velmora {

class VLAnimationDriver;
class VLBrightnessEffect;

// Lights a widget by 0.05 while the pointer is over it, with the quick
// spring. Owned by the widget it styles (a Qt child); it draws through a
// graphics effect, so the widget keeps no other effect.
class VLHoverStyle final : public QObject {
    Q_OBJECT

public:
    static constexpr double hoverBrightness = 0.05;

    static VLHoverStyle* apply(QWidget& widget, ContinuousClock& clock);

    bool isHovered() const { return hovered_; }
    double brightness() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    VLHoverStyle(QWidget& widget, ContinuousClock& clock);
    void setHovered(bool hovered);

    VLBrightnessEffect* effect_;
    VLAnimationDriver* driver_;
    bool hovered_ = false;
};

} // namespace velmora
