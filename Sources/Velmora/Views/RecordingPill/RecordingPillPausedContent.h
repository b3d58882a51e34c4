#pragma once

#include "VelmoraCore/Preferences/RecordingDisplayStyle.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace velmora {

class RecordingPillRoundButton;

// The pill while a dictation is paused: the phase label in the warning
// colour, the time at which the pause began, resume and stop. One row of
// the style's base height.
class RecordingPillPausedContent final : public QWidget {
    Q_OBJECT

public:
    // The panel row is one row of the base height; the notch row keeps at
    // least 4 px before a larger time and sits in the notch frame.
    RecordingPillPausedContent(RecordingDisplayStyle style, int baseHeight,
                               QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setElapsedText(const QString& text);

    QLabel* elapsedLabel() const { return elapsed_; }
    RecordingPillRoundButton* resumeButton() const { return resumeButton_; }
    RecordingPillRoundButton* stopButton() const { return stopButton_; }

private:
    QLabel* label_;
    QLabel* elapsed_;
    RecordingPillRoundButton* resumeButton_;
    RecordingPillRoundButton* stopButton_;
};

} // namespace velmora
