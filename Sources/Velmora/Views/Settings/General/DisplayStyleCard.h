#pragma once

#include "VelmoraCore/Preferences/RecordingDisplayStyle.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QAbstractButton>
#include <QColor>

namespace velmora {

class VLAnimationDriver;
class VLScaleEffect;

// One choice of the recording display's look: a miniature of the display
// over a dark, faintly gridded preview, and under it the style's title
// (with a check mark while chosen) and subtitle. The chosen card is tinted
// and outlined in the brand colour with a soft glow; an unchosen card's
// outline brightens under the pointer, and the card swells to 1.02 unless
// motion is reduced. Selection changes animate with the standard spring,
// hovering with the quick one.
class DisplayStyleCard : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double previewHeight = 100;
    static constexpr double cornerRadius = 14;
    static constexpr double hoveredScale = 1.02;
    // Room around the card for its glow.
    static constexpr int glowMargin = 6;

    DisplayStyleCard(RecordingDisplayStyle style, bool isSelected, bool reduceMotion,
                     ContinuousClock& clock, QWidget* parent = nullptr);
    ~DisplayStyleCard() override;

    RecordingDisplayStyle style() const { return style_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHovered() const { return hovered_; }

    // What the card draws now, for the tests.
    QColor fillColor() const;
    QColor borderColor() const;
    double borderWidth() const;
    QColor titleColor() const;
    // 0 hidden … 1 shown.
    double checkmarkOpacity() const;
    double scale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF cardRect() const;
    double captionHeight() const;
    void paintCaption(QPainter& painter, const QRectF& caption) const;
    void followHover();

    const RecordingDisplayStyle style_;
    const bool reduceMotion_;
    bool selected_;
    bool hovered_ = false;
    VLAnimationDriver* selection_;
    VLAnimationDriver* hover_;
    VLAnimationDriver* scale_;
    VLScaleEffect* scaleEffect_;
};

} // namespace velmora
