/*
 * Draws the ring and bars, and turns state changes into eased values. A new state retargets two
 * easings, one for the ring's tint and one for the bars' opacity; nothing steps these, as they are
 * worked out from the clock when read. The bar levels and the listening peak do advance step by
 * step, in the ticker's callback, which then asks for a repaint. Painting combines both kinds of
 * motion, so the clock must be the same one throughout.
 */
#include "SonarMark.h"

#include "Velmora/Design/Motion/VLAnimation.h"

#include <QPainter>
#include <QPainterPath>

#include <chrono>
#include <cmath>

namespace velmora {
namespace {

constexpr double ringStroke = 2.0;
constexpr double barWidth = 5.0;
constexpr double barSpacing = 4.0;
constexpr double barRadius = 2.5;

} // namespace

// With no start time the value is settled at its target. A finished curve also returns the target
// itself, so the end value is exact.
double SonarMark::Easing::valueAt(ContinuousClock::Instant now) const {
    if (!start) {
        return to;
    }
    const VLAnimationPreset& curve = VLAnimation::elegant();
    const auto elapsed = now - *start;
    if (curve.isFinished(elapsed)) {
        return to;
    }
    return from + (to - from) * curve.progress(elapsed);
}

void SonarMark::Easing::retarget(double target, ContinuousClock::Instant now, bool animated) {
    // The current value has to be read before the target and start are overwritten. A fade from 0
    // to 1 that is reversed at 0.4 then runs from 0.4 back to 0, without a jump.
    from = valueAt(now);
    to = target;
    start = animated ? std::optional(now) : std::nullopt;
}

SonarMark::SonarMark(SonarMarkState state, ContinuousClock& clock, bool reduceMotion,
                     QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , clock_(clock)
    , reduceMotion_(reduceMotion)
    , ring_{state.tintIntensity(), state.tintIntensity(), std::nullopt}
    , bars_{state.showsBars() ? 1.0 : 0.0, state.showsBars() ? 1.0 : 0.0, std::nullopt}
    , ticker_(clock, VLFrameTicker::thirtyPerSecond, [this] { tick(); }) {
    setObjectName(QStringLiteral("sonarMark"));
    setFixedSize(side, side);
    setAccessibleName(state_.accessibilityLabel());
}

SonarMark::~SonarMark() = default;

void SonarMark::setState(const SonarMarkState& state) {
    if (state == state_) {
        return;
    }
    const bool caseChanged = state.stateCase() != state_.stateCase();
    state_ = state;
    setAccessibleName(state_.accessibilityLabel());
    const auto now = clock_.now();
    // A new listening level keeps the case, so the tint jumps to it, which also ends any ease
    // still running on the ring.
    ring_.retarget(state_.tintIntensity(), now, caseChanged && !reduceMotion_);
    const double barsTarget = state_.showsBars() ? 1.0 : 0.0;
    // Compares with the bars' target, not their present opacity, so going from listening to
    // thinking in mid-fade lets the fade carry on instead of restarting it.
    if (barsTarget != bars_.to) {
        bars_.retarget(barsTarget, now, !reduceMotion_);
    }
    if (caseChanged) {
        syncBreathingLoop();
    }
    update();
}

double SonarMark::ringIntensity() const {
    return ring_.valueAt(clock_.now());
}

double SonarMark::barsOpacity() const {
    return bars_.valueAt(clock_.now());
}

double SonarMark::breathing() const {
    if (!breathingSince_) {
        return 0.0;
    }
    // The gentle curve out and back, for as long as the mark keeps waking.
    const VLAnimationPreset& curve = VLAnimation::gentle();
    const auto pass = curve.duration();
    const auto elapsed = clock_.now() - *breathingSince_;
    // Whole passes completed so far; the remainder is the position within the current one. After
    // 2.25 passes the count is 2, which is even, so the breath is a quarter of a pass into
    // swelling. After 3.25 it is odd and the curve is mirrored, so the breath is shrinking.
    const auto passes = elapsed / pass;
    const double progress = curve.progress(elapsed - passes * pass);
    return passes % 2 == 0 ? progress : 1.0 - progress;
}

double SonarMark::currentScale() const {
    return motion_.scale(state_, reduceMotion_, breathing());
}

void SonarMark::syncBreathingLoop() {
    if (state_.stateCase() == SonarMarkState::Case::waking && !reduceMotion_) {
        breathingSince_ = clock_.now();
    } else {
        breathingSince_.reset();
    }
}

void SonarMark::tick() {
    motion_.tick(state_, reduceMotion_);
    update();
}

void SonarMark::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing the mark again restarts a waking breath from zero, so it does not resume at a point
    // that depends on how long the mark was hidden.
    syncBreathingLoop();
    ticker_.start();
}

void SonarMark::hideEvent(QHideEvent* event) {
    ticker_.stop();
    QWidget::hideEvent(event);
}

void SonarMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double scale = currentScale();
    painter.translate(centre);
    painter.scale(scale, scale);

    const QColor tint = SonarMarkState::tint(ringIntensity());
    painter.setPen(QPen(tint, ringStroke));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the path, so the radius gives up half a stroke: (62 - 2) / 2 = 30,
    // with the outer edge at 31.
    const double radius = (ringDiameter - ringStroke) / 2;
    painter.drawEllipse(QPointF(0, 0), radius, radius);

    // Set after the ring is drawn, so the fade touches the bars alone.
    painter.setOpacity(barsOpacity());
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    // Five bars and four gaps make 5 * 5 + 4 * 4 = 41, so the row starts at -20.5 and is centred
    // on the translated origin.
    const double rowWidth =
        SonarMarkMotion::barCount * barWidth + (SonarMarkMotion::barCount - 1) * barSpacing;
    double x = -rowWidth / 2;
    for (const double level : motion_.barLevels()) {
        const double height = SonarMarkMotion::barHeight(level);
        painter.drawRoundedRect(QRectF(x, -height / 2, barWidth, height), barRadius, barRadius);
        x += barWidth + barSpacing;
    }
}

} // namespace velmora
