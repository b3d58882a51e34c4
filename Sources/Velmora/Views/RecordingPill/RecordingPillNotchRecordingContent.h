#pragma once

#include "Velmora/Design/VLLabel.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <QWidget>

#include <vector>

class QLabel;

namespace velmora {

class RecordingPillRoundButton;
class WaveformView;

// The notch pill while it listens: the state dot, the phase label, a small
// level meter, pause, stop and the elapsed time in one row, and the live
// text on one line under it while there is any.
class RecordingPillNotchRecordingContent final : public QWidget {
    Q_OBJECT

public:
    RecordingPillNotchRecordingContent(ContinuousClock& clock, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setLevels(std::vector<float> levels);
    void setTimer(const QString& text, bool approachingLimit);
    void setPartialText(const QString& text);

    QLabel* timerLabel() const { return timer_; }
    VLLabel* partialTextLabel() const { return partial_; }
    WaveformView* waveform() const { return waveform_; }
    RecordingPillRoundButton* pauseButton() const { return pauseButton_; }
    RecordingPillRoundButton* stopButton() const { return stopButton_; }

private:
    VLLabel* label_;
    WaveformView* waveform_;
    RecordingPillRoundButton* pauseButton_;
    RecordingPillRoundButton* stopButton_;
    VLLabel* timer_;
    VLLabel* partial_;
};

} // namespace velmora
