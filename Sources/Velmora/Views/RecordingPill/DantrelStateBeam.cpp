/*
 * Turns a cue, two colours and the reduced-motion setting into an animated outline. Setters go
 * through effectiveCue, and a change in its result while visible restarts the travelling light and
 * the completion pulse and picks the ticker to run. Tickers only request repaints: paintEvent asks
 * currentFrame for values computed from the clocks at that moment, so a late frame does not slow
 * the motion. Hiding stops the timed work, and showing starts it again from the beginning.
 */
#include "DantrelStateBeam.h"

#include "Velmora/Design/Motion/ReduceMotion.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"

#include <QAccessibleWidget>
#include <QDateTime>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// The fade starts 140 + 160 = 300 ms after the rise begins and ends at 520 ms.
constexpr auto completionRise = 140ms;
constexpr auto completionHold = 160ms;
constexpr auto completionFade = 220ms;
// Seconds from the Unix epoch to 1 January 2001.
constexpr double referenceDateOffset = 978307200.0;

double secondsSinceReferenceDate() {
    // The offset is subtracted in seconds, after the division by 1000. A system clock set before
    // 2001 gives a negative result, which breathing() can take.
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - referenceDateOffset;
}

const VLAnimationPreset& completionRiseCurve() {
    // Built on first use and kept for the life of the program, so the returned reference stays
    // valid.
    static const VLAnimationPreset preset =
        VLAnimationPreset::timed(VLAnimationPreset::easeOut(), completionRise, false);
    return preset;
}

const VLAnimationPreset& completionFadeCurve() {
    static const VLAnimationPreset preset =
        VLAnimationPreset::timed(VLAnimationPreset::easeOut(), completionFade, false);
    return preset;
}

// The beam is decoration: assistive technologies are told it is invisible.
class HiddenDecorationAccessible final : public QAccessibleWidget {
public:
    explicit HiddenDecorationAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Graphic) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // Adds to the state Qt reports for the widget, leaving its other flags as they were.
        state.invisible = true;
        return state;
    }
};

// The factory serves the whole application, so Qt also asks it about other classes; null leaves
// those to other factories. The name comes from the meta-object, so it follows a renaming of the
// class.
QAccessibleInterface* beamAccessible(const QString& className, QObject* object) {
    if (className == QLatin1StringView(DantrelStateBeam::staticMetaObject.className()) &&
        object != nullptr && object->isWidgetType()) {
        // Qt's accessibility cache owns the interfaces its factories make.
        return new HiddenDecorationAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

void installBeamAccessibility() {
    // A function-local static is initialized once, so creating many beams installs the factory a
    // single time.
    static const bool installed = [] {
        QAccessible::installFactory(&beamAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

// The clock is kept by reference and must outlive the beam. Without an explicit setting the
// system's is read once, here; later changes have to arrive through setReduceMotion. The call is
// qualified because the member function of the same name would hide the free one.
DantrelStateBeam::DantrelStateBeam(QWidget* parent, ContinuousClock& clock,
                                   std::optional<bool> reduceMotion)
    : QWidget(parent)
    , clock_(clock)
    , reduceMotion_(reduceMotion.value_or(velmora::reduceMotion()))
    , referenceTime_(&secondsSinceReferenceDate)
    , completionPulse_(new VLAnimationDriver(clock, 0.0, this))
    , breathingTicker_(clock, VLFrameTicker::thirtyPerSecond, [this] { update(); })
    , motionTicker_(clock, VLFrameTicker::sixtyPerSecond, [this] { update(); }) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    installBeamAccessibility();
    // The pulse has no ticker: each new value from its driver asks for the repaint. qOverload<>()
    // selects the update() without arguments among its overloads.
    connect(completionPulse_, &VLAnimationDriver::valueChanged, this,
            qOverload<>(&QWidget::update));
}

DantrelStateBeam::~DantrelStateBeam() = default;

void DantrelStateBeam::setShape(const QPainterPath& shape) {
    shape_ = shape;
    update();
}

// The old effective cue has to be read before cue_ changes. Comparing effective cues means that
// setting the same cue twice does not replay a flash, and that switching between two moving cues
// under reduced motion restarts nothing.
void DantrelStateBeam::setCue(RecordingPillBeamCue cue) {
    const RecordingPillBeamCue previous = effectiveCue();
    cue_ = cue;
    effectiveCueMayHaveChanged(previous);
}

void DantrelStateBeam::setColors(const QColor& primary, const QColor& secondary) {
    primaryColor_ = primary;
    secondaryColor_ = secondary;
    update();
}

void DantrelStateBeam::setReduceMotion(bool reduceMotion) {
    const RecordingPillBeamCue previous = effectiveCue();
    reduceMotion_ = reduceMotion;
    effectiveCueMayHaveChanged(previous);
}

// The source must be callable: currentFrame calls it for each frame, whatever the cue, and an
// empty std::function would throw.
void DantrelStateBeam::setReferenceTimeSource(ReferenceTimeSource source) {
    referenceTime_ = std::move(source);
}

RecordingPillBeamCue DantrelStateBeam::effectiveCue() const {
    // Tested before reduced motion, otherwise an absent beam would turn into the still gradient.
    if (cue_ == RecordingPillBeamCue::none) {
        return RecordingPillBeamCue::none;
    }
    return reduceMotion_ ? RecordingPillBeamCue::staticCue : cue_;
}

double DantrelStateBeam::travelingBeamRotation() const {
    if (!travelingBeamStart_) {
        return 0;
    }
    const double elapsed =
        std::chrono::duration<double>(clock_.now() - *travelingBeamStart_).count();
    // After 3.25 s the remainder is 0.65 s, a quarter of the 2.6 s turn, which gives 90 degrees.
    // The lower bound keeps the angle from going negative if the clock reads earlier than the
    // start.
    return 360.0 * std::fmod(std::max(elapsed, 0.0), travelingTurnSeconds) / travelingTurnSeconds;
}

double DantrelStateBeam::completionPulseOpacity() const {
    return completionPulse_->value();
}

// The sine is shifted from -1 … 1 to 0 … 1: 0 s gives 0.5, 0.575 s (a quarter period) gives 1 and
// 1.725 s gives 0. Negative times work too, as the sine accepts the negative remainder.
double DantrelStateBeam::breathing(double referenceSeconds) {
    const double phase =
        std::fmod(referenceSeconds, breathingPeriodSeconds) / breathingPeriodSeconds;
    return (std::sin(2 * std::numbers::pi * phase) + 1) * 0.5;
}

double DantrelStateBeam::breathingOpacity(double referenceSeconds) {
    return 0.18 * breathing(referenceSeconds);
}

DantrelStateBeamPainter::Frame DantrelStateBeam::currentFrame() const {
    return DantrelStateBeamPainter::Frame{effectiveCue(),
                                          primaryColor_,
                                          secondaryColor_,
                                          travelingBeamRotation(),
                                          breathing(referenceTime_()),
                                          completionPulseOpacity()};
}

// Cue changes made while hidden are only stored, so all timed parts start here. Qt already reports
// the widget as visible during this event, which updateFrameTicking relies on.
void DantrelStateBeam::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    restartTravelingBeamIfNeeded(effectiveCue());
    restartCompletionPulseIfNeeded(effectiveCue());
    updateFrameTicking();
}

// Leaves no ticker or pending pulse step running behind a hidden widget. The pulse driver's value
// is not reset here; the next showEvent does that.
void DantrelStateBeam::hideEvent(QHideEvent* event) {
    resetTravelingBeamRotation();
    cancelCompletionPulse();
    breathingTicker_.stop();
    motionTicker_.stop();
    QWidget::hideEvent(event);
}

void DantrelStateBeam::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter_.paint(painter, shape_, QSizeF(size()), currentFrame());
}

void DantrelStateBeam::effectiveCueMayHaveChanged(RecordingPillBeamCue previous) {
    const RecordingPillBeamCue current = effectiveCue();
    // A hidden beam skips the restarts because showEvent performs them. The repaint request below
    // is made in either case.
    if (current != previous && isVisible()) {
        restartTravelingBeamIfNeeded(current);
        restartCompletionPulseIfNeeded(current);
        updateFrameTicking();
    }
    update();
}

void DantrelStateBeam::restartTravelingBeamIfNeeded(RecordingPillBeamCue cue) {
    // Resetting first covers both directions: leaving the travelling line brings the rotation to
    // 0, and entering it starts a fresh turn from the present instant.
    resetTravelingBeamRotation();
    if (cue == RecordingPillBeamCue::travelingLine) {
        travelingBeamStart_ = clock_.now();
    }
}

void DantrelStateBeam::resetTravelingBeamRotation() {
    // Back to 0 at once: the light jumps back without sweeping.
    travelingBeamStart_.reset();
}

// Cancels the scheduled step only, not an animation already under way in completionPulse_, so the
// restart also jumps the value to 0.
void DantrelStateBeam::cancelCompletionPulse() {
    completionPulseTask_.cancel();
    completionPulseTask_ = DelayedMainActorTask::Handle();
    completionPulseRunning_ = false;
}

void DantrelStateBeam::restartCompletionPulseIfNeeded(RecordingPillBeamCue cue) {
    // The old step goes first, or a fade left from an earlier flash could cut the new one short.
    // The jump to 0 happens for every cue, so a flash interrupted by another cue does not linger.
    cancelCompletionPulse();
    completionPulse_->jumpTo(0);
    if (cue != RecordingPillBeamCue::completionPulse) {
        return;
    }
    // Stays set through the rise and the hold, until the fade begins.
    completionPulseRunning_ = true;
    // Yields once before the rise, like a task that starts on the next turn.
    completionPulseTask_ =
        DelayedMainActorTask::schedule(clock_, 0ns, [this] { riseCompletionPulse(); });
}

void DantrelStateBeam::riseCompletionPulse() {
    completionPulse_->animate(0, completionPulsePeak, completionRiseCurve());
    // The delay counts from the start of the rise, so it must include the rise's own length: the
    // value climbs to 0.82 in 140 ms and rests there for 160 ms.
    completionPulseTask_ = DelayedMainActorTask::schedule(clock_, completionRise + completionHold,
                                                          [this] { fadeCompletionPulse(); });
}

void DantrelStateBeam::fadeCompletionPulse() {
    // Starts from the value the driver has now, unlike the rise, which names its starting point.
    // The flag is cleared as the fade begins, so hasCompletionPulseTask() is already false while
    // the last 220 ms are still visible.
    completionPulse_->animateTo(0, completionFadeCurve());
    completionPulseTask_ = DelayedMainActorTask::Handle();
    completionPulseRunning_ = false;
}

// The two tickers answer to different cues, so at most one runs after this call. The other cues
// need neither: the still one does not move and the completion repaints through its driver. A
// ticker already running is left alone instead of being started again.
void DantrelStateBeam::updateFrameTicking() {
    const RecordingPillBeamCue cue = effectiveCue();
    if (cue == RecordingPillBeamCue::pulseOutside && isVisible()) {
        if (!breathingTicker_.isRunning()) {
            breathingTicker_.start();
        }
    } else {
        breathingTicker_.stop();
    }
    if (cue == RecordingPillBeamCue::travelingLine && isVisible()) {
        if (!motionTicker_.isRunning()) {
            motionTicker_.start();
        }
    } else {
        motionTicker_.stop();
    }
}

} // namespace velmora
