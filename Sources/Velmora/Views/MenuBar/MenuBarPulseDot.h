#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QWidget>

namespace velmora {

class VLAnimationDriver;

// The small red dot of a running recording. From the moment it is shown it
// swells to 1.4 times its size at half opacity and back, over and over;
// with reduced motion it stays still at full size.
class MenuBarPulseDot final : public QWidget {
    Q_OBJECT

public:
    static constexpr int diameter = 8;

    MenuBarPulseDot(bool reduceMotion, ContinuousClock& clock, QWidget* parent = nullptr);

    bool isPulsing() const;
    // The dot's scale and opacity now.
    double scale() const;
    double opacity() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const bool reduceMotion_;
    VLAnimationDriver* driver_;
};

} // namespace velmora
