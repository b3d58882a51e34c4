#pragma once

#include <QProgressBar>

namespace velmora {

// The level bar of a channel meter: a progress bar that paints itself as a
// rounded track with a fill in its highlight colour. Meters change about 47
// times a second, and the style's own progress bar costs several times more
// to paint than this.
class AudioLevelBar : public QProgressBar {
    Q_OBJECT

public:
    explicit AudioLevelBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmora
