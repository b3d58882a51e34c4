#pragma once

#include "Velmora/Design/Motion/VLFrameTicker.h"
#include "Velmora/Views/Onboarding/SonarMark/SonarMarkMotion.h"
#include "Velmora/Views/Onboarding/SonarMark/SonarMarkState.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QWidget>

#include <optional>

namespace velmora {

// The animated logo mark at the head of every onboarding step: a thin ring
// around five bars in a green-teal tint whose brightness and motion follow
// the state. It ticks 30 times a second while it is on screen and never
// otherwise; a change of case re-tints the ring and shows or hides the bars
// along the elegant curve, a change of the listening level alone re-tints at
// once. While waking the mark breathes along the gentle curve, back and
// forth. Under reduced motion it never scales or breathes, switches at once
// and holds a still thinking pattern. Main thread only.
class SonarMark : public QWidget {
    Q_OBJECT

public:
    // The mark's own frame, and the square it is drawn in: room for the
    // listening peak to grow it by 1.4 without cutting the ring.
    static constexpr int frameSide = 72;
    static constexpr int side = 96;
    static constexpr int ringDiameter = 62;

    SonarMark(SonarMarkState state, ContinuousClock& clock, bool reduceMotion,
              QWidget* parent = nullptr);
    ~SonarMark() override;

    const SonarMarkState& state() const { return state_; }
    void setState(const SonarMarkState& state);

    const SonarMarkMotion& motion() const { return motion_; }
    bool isTicking() const { return ticker_.isRunning(); }
    // Where the ring's tint and the bars' opacity stand now.
    double ringIntensity() const;
    double barsOpacity() const;
    // How far the waking breath has swelled (0 … 1).
    double breathing() const;
    double currentScale() const;

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // A value easing from `from` to `to` along the elegant curve.
    struct Easing {
        double from = 0;
        double to = 0;
        std::optional<ContinuousClock::Instant> start;

        double valueAt(ContinuousClock::Instant now) const;
        void retarget(double target, ContinuousClock::Instant now, bool animated);
    };

    void syncBreathingLoop();
    void tick();

    SonarMarkState state_;
    ContinuousClock& clock_;
    const bool reduceMotion_;
    SonarMarkMotion motion_;
    Easing ring_;
    Easing bars_;
    std::optional<ContinuousClock::Instant> breathingSince_;
    VLFrameTicker ticker_;
};

} // namespace velmora
