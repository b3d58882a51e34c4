#pragma once

#include <QWidget>

namespace velmora {

// Fades a part of a window in without a graphics effect: a cover laid over
// its parent's whole area in the parent's background colour, drawn at
// `cover` (1 hides what lies under it, 0 shows it). Drawn over a background
// of that colour it gives the picture an opacity effect of 1 - cover gives,
// while the widgets under it keep drawing straight onto the window, so
// their own effects (shadows, hover light) never nest inside another
// effect. It takes no clicks and no focus, and hides itself once uncovered;
// a child the parent gains while covered goes under it by raise().
class VLFadeVeil final : public QWidget {
    Q_OBJECT

public:
    explicit VLFadeVeil(QWidget& parent);

    double cover() const { return cover_; }
    // Clamped to 0…1; a spring's overshoot leaves it uncovered.
    void setCover(double cover);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double cover_ = 0;
};

} // namespace velmora
