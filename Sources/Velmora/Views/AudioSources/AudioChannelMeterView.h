#pragma once

#include "VelmoraCore/Audio/Capture/AudioChannelActivity.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QProgressBar;

namespace velmora {

class VLLabel;

// The live level of one input channel during a test capture: "Input n" (or
// the name it was given), the channel's state word and a bar showing its
// peak. The parent hands in each new measurement.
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
    // A meter named for what it measures (a source, say) rather than by its
    // channel number; the bar's accessible name is the title and " level".
    AudioChannelMeterView(const QString& title, const AudioChannelActivity& activity,
                          QWidget* parent = nullptr);

    void setActivity(const AudioChannelActivity& activity);
    const AudioChannelActivity& activity() const { return activity_; }

    static State state(const AudioChannelActivity& activity);
    // The peak limited to [0, 1].
    static double level(const AudioChannelActivity& activity);

private:
    void setTitle(const QString& title);

    // Given at construction; none names the meter by its channel.
    std::optional<QString> title_;
    AudioChannelActivity activity_;
    VLLabel* inputLabel_;
    VLLabel* stateLabel_;
    QProgressBar* bar_;
};

} // namespace velmora
