#pragma once

#include "VelmoraCore/Audio/Capture/AudioChannelActivity.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QProgressBar;

namespace velmora {

class VLLabel;

// The live level of one input channel during a test capture: "Input n", the
// channel's state word and a bar showing its peak. The parent hands in each
// new measurement.
class AudioChannelMeterView : public QWidget {
    Q_OBJECT

public:
    // What the meter says about a channel; clipping outranks activity.
    struct State {
        QString word;
        QColor color;
        bool operator==(const State&) const = default;
    };

    // The bar's resolution: a full bar is this many steps.
    static constexpr int barSteps = 1000;

    explicit AudioChannelMeterView(const AudioChannelActivity& activity, QWidget* parent = nullptr);

    void setActivity(const AudioChannelActivity& activity);
    const AudioChannelActivity& activity() const { return activity_; }

    static State state(const AudioChannelActivity& activity);
    // The peak limited to [0, 1].
    static double level(const AudioChannelActivity& activity);

private:
    AudioChannelActivity activity_;
    VLLabel* inputLabel_;
    VLLabel* stateLabel_;
    QProgressBar* bar_;
};

} // namespace velmora
