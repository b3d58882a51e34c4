#pragma once

#include "Velmora/Design/Motion/VLFrameTicker.h"

#include <QWidget>

#include <vector>

namespace velmora {

// The pill's live level meter. The bars follow the newest input level,
// smoothed 60 times a second while the view is shown: a fast rise (0.55 of
// the distance per tick) and a slow fall (0.14), so they move smoothly
// however irregularly levels arrive.
class WaveformView : public QWidget {
    Q_OBJECT

public:
    static constexpr float attackFactor = 0.55F;
    static constexpr float releaseFactor = 0.14F;

    WaveformView(std::vector<float> levels, int barCount, QWidget* parent, ContinuousClock& clock);
    ~WaveformView() override;

    // A new level history; the bars move towards its newest level.
    void setLevels(std::vector<float> levels);
    const std::vector<float>& levels() const { return levels_; }
    int barCount() const { return barCount_; }

    float target() const { return target_; }
    float displayed() const { return displayed_; }
    bool isSmoothing() const { return ticker_.isRunning(); }

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void smoothingTick();

    std::vector<float> levels_;
    const int barCount_;
    float target_ = 0.0F;
    float displayed_ = 0.0F;
    VLFrameTicker ticker_;
};

} // namespace velmora
