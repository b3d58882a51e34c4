#pragma once

#include "DantrelStateBeamPainter.h"
#include "RecordingPillBeamCue.h"
#include "Velmora/Design/Motion/VLFrameTicker.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora {

class VLAnimationDriver;

// The animated border of the recording pill. Laid over the pill, it strokes
// the pill's outline in the look of its cue: a slowly breathing glow while
// listening, a light travelling round the border while preparing or
// processing, a short flash for a completion, a still gradient when the
// user asked for reduced motion. Decoration only: clicks pass through it.
//
// Every timed part reads the injected clock, so a test moves time and reads
// the state (or renders a frame) at the instant it chooses. The breathing
// follows absolute time (seconds since 1 January 2001), from a source that
// tests replace too.
class DantrelStateBeam : public QWidget {
    Q_OBJECT

public:
    using ReferenceTimeSource = std::function<double()>;

    static constexpr double breathingPeriodSeconds = 2.3;
    static constexpr double travelingTurnSeconds = 2.6;
    static constexpr double completionPulsePeak = 0.82;

    explicit DantrelStateBeam(QWidget* parent, ContinuousClock& clock,
                              std::optional<bool> reduceMotion = std::nullopt);
    ~DantrelStateBeam() override;

    // The outline to stroke, in this widget's coordinates.
    void setShape(const QPainterPath& shape);
    const QPainterPath& shape() const { return shape_; }
    void setCue(RecordingPillBeamCue cue);
    RecordingPillBeamCue cue() const { return cue_; }
    void setColors(const QColor& primary, const QColor& secondary);
    const QColor& primaryColor() const { return primaryColor_; }
    const QColor& secondaryColor() const { return secondaryColor_; }
    void setReduceMotion(bool reduceMotion);
    bool reduceMotion() const { return reduceMotion_; }
    void setReferenceTimeSource(ReferenceTimeSource source);

    // none for none; the still cue for anything else under reduced motion;
    // otherwise the cue.
    RecordingPillBeamCue effectiveCue() const;

    // The travelling light's rotation (degrees clockwise) now; 0 unless
    // the effective cue is the travelling line.
    double travelingBeamRotation() const;
    double completionPulseOpacity() const;
    bool hasCompletionPulseTask() const { return completionPulseRunning_; }
    // The breathing strength (0 … 1) at a number of seconds since the
    // reference date: one full breath every 2.3 s.
    static double breathing(double referenceSeconds);
    // The breathing layer's opacity (0.18 at the full breath).
    static double breathingOpacity(double referenceSeconds);

    // The frame as drawn now.
    DantrelStateBeamPainter::Frame currentFrame() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void effectiveCueMayHaveChanged(RecordingPillBeamCue previous);
    void restartTravelingBeamIfNeeded(RecordingPillBeamCue cue);
    void restartCompletionPulseIfNeeded(RecordingPillBeamCue cue);
    void resetTravelingBeamRotation();
    void cancelCompletionPulse();
    void riseCompletionPulse();
    void fadeCompletionPulse();
    void updateFrameTicking();

    ContinuousClock& clock_;
    bool reduceMotion_;
    QPainterPath shape_;
    RecordingPillBeamCue cue_ = RecordingPillBeamCue::none;
    QColor primaryColor_;
    QColor secondaryColor_;
    ReferenceTimeSource referenceTime_;
    std::optional<ContinuousClock::Instant> travelingBeamStart_;
    VLAnimationDriver* completionPulse_;
    DelayedMainActorTask::Handle completionPulseTask_;
    bool completionPulseRunning_ = false;
    VLFrameTicker breathingTicker_;
    VLFrameTicker motionTicker_;
    DantrelStateBeamPainter painter_;
};

} // namespace velmora
