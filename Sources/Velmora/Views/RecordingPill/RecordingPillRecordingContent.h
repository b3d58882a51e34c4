#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QFont;

namespace velmora {

class RecordingPillRoundButton;
class RecordingPillSlideEffect;
class VLAnimationDriver;
class WaveformView;

// The pill while it listens: a state dot, the phase label, the live level
// meter, the elapsed time (in the warning colour near the limit), pause and
// stop; under them the live transcription's text, or the notice that the
// dictation fell back to another engine.
class RecordingPillRecordingContent final : public QWidget {
    Q_OBJECT

public:
    static constexpr int streamingLineLimit = 2;
    static constexpr double streamingEntranceSeconds = 0.16;

    RecordingPillRecordingContent(int baseHeight, ContinuousClock& clock, bool reduceMotion,
                                  QWidget* parent = nullptr);
    ~RecordingPillRecordingContent() override;

    void setLabel(const QString& label);
    void setLevels(std::vector<float> levels);
    void setTimer(const QString& text, bool approachingLimit);
    // The streaming row when partialText is not empty, else the notice
    // when present, else nothing.
    void setSecondRow(const QString& partialText, const QString& confirmedText,
                      const QString& liveText, const std::optional<QString>& notice);

    bool hasTextContent() const { return hasTextContent_; }
    QLabel* timerLabel() const { return timer_; }
    QLabel* streamingLabel() const { return streaming_; }
    QLabel* noticeLabel() const { return notice_; }
    // How far the streaming row has come in: 0 when it just appeared, 1 once
    // in place.
    const RecordingPillSlideEffect& streamingEntrance() const { return *streamingEffect_; }
    WaveformView* waveform() const { return waveform_; }
    RecordingPillRoundButton* pauseButton() const { return pauseButton_; }
    RecordingPillRoundButton* stopButton() const { return stopButton_; }

    // The shortest end of `text` that fits `lines` lines of `width` pixels,
    // starting with an ellipsis when something was cut from the head.
    static QString elidedAtHead(const QString& text, const QFont& font, int width, int lines);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOutStreamingText();

    const int baseHeight_;
    QWidget* controlRow_;
    QLabel* label_;
    WaveformView* waveform_;
    QLabel* timer_;
    RecordingPillRoundButton* pauseButton_;
    RecordingPillRoundButton* stopButton_;
    QLabel* streaming_;
    RecordingPillSlideEffect* streamingEffect_;
    std::unique_ptr<VLAnimationDriver> streamingEntrance_;
    QLabel* notice_;
    QString confirmedText_;
    QString liveText_;
    bool hasTextContent_ = false;
};

} // namespace velmora
