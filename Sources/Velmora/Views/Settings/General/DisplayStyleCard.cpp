/*
 * Paints the card from its style and from animated values. setSelected() and the pointer's enter
 * and leave events change the flags and send the drivers towards new targets; steps of the
 * selection and hover drivers request a repaint, while the scale driver feeds the graphics effect.
 * The colour, width and opacity getters compute from the drivers' current values, and painting
 * uses those same getters. A click alone does not select the card here; that takes a call to
 * setSelected().
 */
#include "DisplayStyleCard.h"

#include "DisplayStyleMockPill.h"
#include "GridPatternView.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"
#include "Velmora/Design/Motion/VLScaleEffect.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr double captionHorizontalPadding = 12;
constexpr double captionVerticalPadding = 8;
constexpr double captionSpacing = 3;
constexpr int subtitleLineLimit = 2;
constexpr double gridOpacity = 0.05;

QColor mix(const QColor& from, const QColor& to, double amount) {
    // A spring may run past its target, so the amount is clamped to keep the channels between the
    // two colours. Alpha is blended too: from 0.5 to 0.05, halfway gives 0.275.
    const double t = std::clamp(amount, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t),
                            static_cast<float>(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

QFont titleFont() {
    return VLFont::font(VLTypeSize::callout, QFont::Medium);
}

QFont subtitleFont() {
    return VLFont::font(VLTypeSize::caption);
}

QPainterPath roundedPath(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, DisplayStyleCard::cornerRadius, DisplayStyleCard::cornerRadius);
    return path;
}

} // namespace

DisplayStyleCard::DisplayStyleCard(RecordingDisplayStyle style, bool isSelected, bool reduceMotion,
                                   ContinuousClock& clock, QWidget* parent)
    : QAbstractButton(parent)
    , style_(style)
    , reduceMotion_(reduceMotion)
    , selected_(isSelected)
    , selection_(new VLAnimationDriver(clock, isSelected ? 1.0 : 0.0, this))
    , hover_(new VLAnimationDriver(clock, 0.0, this))
    , scale_(new VLAnimationDriver(clock, 1.0, this))
    , scaleEffect_(new VLScaleEffect(this)) {
    setObjectName(QStringLiteral("displayStyleCard_") + toRawValue(style));
    setAccessibleName(title(style));
    setAccessibleDescription(subtitle(style));
    // The chosen state lives in selected_, so a click must not toggle a checked state of the
    // button's own.
    setCheckable(false);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setGraphicsEffect(scaleEffect_);
    VLPointerStyle::apply(*this);
    // These two drivers affect what paintEvent() draws, so their steps need a repaint. The scale
    // is connected separately, to the effect that transforms the finished card.
    for (VLAnimationDriver* driver : {selection_, hover_}) {
        connect(driver, &VLAnimationDriver::valueChanged, this, qOverload<>(&QWidget::update));
    }
    connect(scale_, &VLAnimationDriver::valueChanged, scaleEffect_, &VLScaleEffect::setScale);
}

DisplayStyleCard::~DisplayStyleCard() = default;

void DisplayStyleCard::setSelected(bool selected) {
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    selection_->animateTo(selected ? 1.0 : 0.0, VLAnimation::standard());
    // Runs after selected_ has changed, because the swell depends on it: a card chosen under the
    // pointer shrinks back, and one deselected there swells again.
    followHover();
}

QColor DisplayStyleCard::fillColor() const {
    return mix(VLColor::withOpacity(VLColor::surface(), 0.5),
               VLColor::withOpacity(VLColor::primary(), 0.05), selection_->value());
}

QColor DisplayStyleCard::borderColor() const {
    // Hovering raises the outline's opacity from 0.5 to 0.75. The blend below then takes over, so
    // at full selection the hover has no effect on the colour.
    const QColor unselected =
        VLColor::withOpacity(VLColor::surfaceRaised(), 0.5 + 0.25 * hover_->value());
    return mix(unselected, VLColor::withOpacity(VLColor::primary(), 0.5), selection_->value());
}

double DisplayStyleCard::borderWidth() const {
    return 1.0 + 0.5 * std::clamp(selection_->value(), 0.0, 1.0);
}

QColor DisplayStyleCard::titleColor() const {
    return mix(VLColor::textSecondary(), VLColor::textPrimary(), selection_->value());
}

double DisplayStyleCard::checkmarkOpacity() const {
    return std::clamp(selection_->value(), 0.0, 1.0);
}

double DisplayStyleCard::scale() const {
    return scale_->value();
}

double DisplayStyleCard::captionHeight() const {
    const QFontMetricsF title(titleFont());
    const QFontMetricsF subtitle(subtitleFont());
    // Room for two subtitle lines is reserved however short the subtitle is, so the height does
    // not depend on the style.
    return captionVerticalPadding * 2 + title.height() + captionSpacing +
           subtitle.lineSpacing() * subtitleLineLimit;
}

QSize DisplayStyleCard::sizeHint() const {
    return {240, static_cast<int>(std::ceil(previewHeight + captionHeight())) + 2 * glowMargin};
}

QSize DisplayStyleCard::minimumSizeHint() const {
    // Measured on the panel pill whatever style this card shows, which gives cards of either style
    // the same minimum width.
    const double pill = DisplayStyleMockPill{RecordingDisplayStyle::panel, false}.size().width();
    return {static_cast<int>(std::ceil(pill)) + 2 * glowMargin + 16, sizeHint().height()};
}

QRectF DisplayStyleCard::cardRect() const {
    // The widget is larger than the visible card by glowMargin on each side; without that inset
    // the glow would be cut off at the widget's edge.
    return QRectF(rect()).adjusted(glowMargin, glowMargin, -glowMargin, -glowMargin);
}

void DisplayStyleCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    const QPainterPath shape = roundedPath(card);
    const double selection = std::clamp(selection_->value(), 0.0, 1.0);

    // The chosen card's glow: primary at 0.12, fading out over the margin.
    if (selection > 0) {
        constexpr int layers = 6;
        painter.setBrush(Qt::NoBrush);
        // The pens are centred on the outline and 12, 10, 8, 6, 4 and 2 wide, so they reach 6 down
        // to 1 beyond it. At full selection each has opacity 0.02; close to the card they overlap
        // and add up, further out fewer do, which makes the fade.
        for (int layer = layers; layer >= 1; --layer) {
            QColor glow = VLColor::withOpacity(VLColor::primary(), 0.12 * selection / layers);
            painter.setPen(QPen(glow, 2.0 * glowMargin * layer / layers));
            painter.drawPath(shape);
        }
    }

    painter.save();
    // Rounds the corners of the rectangular preview, which is filled edge to edge below.
    painter.setClipPath(shape);
    painter.fillPath(shape, fillColor());
    const QRectF preview(card.left(), card.top(), card.width(), previewHeight);
    QLinearGradient backdrop(preview.topLeft(), preview.bottomLeft());
    backdrop.setColorAt(0, VLColor::backgroundDark());
    backdrop.setColorAt(1, VLColor::withOpacity(VLColor::backgroundDark(), 0.75));
    painter.fillRect(preview, backdrop);
    painter.save();
    // Intersecting keeps the rounded clip in force while confining the grid and the miniature to
    // the preview; replacing the clip would let them into the rounded corners.
    painter.setClipRect(preview, Qt::IntersectClip);
    GridPatternView::paint(painter, preview, gridOpacity);
    // Takes the flag rather than the animated value, so the miniature changes its look at once
    // while the card around it blends.
    DisplayStyleMockPill{style_, selected_}.paint(painter, preview);
    painter.restore();
    paintCaption(painter, QRectF(card.left(), preview.bottom(), card.width(),
                                 card.bottom() - preview.bottom()));
    painter.restore();

    // Stroked after the clip is restored; inside it the outer half of the line would be lost.
    painter.strokePath(shape, QPen(borderColor(), borderWidth()));
}

void DisplayStyleCard::paintCaption(QPainter& painter, const QRectF& caption) const {
    const QRectF inner = caption.adjusted(captionHorizontalPadding, captionVerticalPadding,
                                          -captionHorizontalPadding, -captionVerticalPadding);
    const QFontMetricsF titleMetrics(titleFont());
    const double checkSide = VLTypeSize::body;
    const double opacity = checkmarkOpacity();
    // As soon as the check mark begins to show, the title gives up the mark's full side plus a gap
    // of 4, so a long title is elided instead of running under it.
    const double titleWidth = inner.width() - (opacity > 0 ? checkSide + 4 : 0);
    painter.setFont(titleFont());
    painter.setPen(titleColor());
    painter.drawText(QRectF(inner.left(), inner.top(), titleWidth, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title(style_), Qt::ElideRight, titleWidth));
    if (opacity > 0) {
        // The check mark grows in with its fade.
        const double side = checkSide * (0.5 + 0.5 * opacity);
        // The centre is taken from the full-size mark, so it stays put while the side grows: at
        // opacity 0.5 the mark is drawn at 0.75 of its size.
        const QPointF centre(inner.right() - checkSide / 2,
                             inner.top() + titleMetrics.height() / 2);
        painter.save();
        painter.setOpacity(opacity);
        const QPixmap check =
            SymbolIcon::pixmap(QStringLiteral("checkmark.circle.fill"), VLColor::primary(),
                               static_cast<int>(checkSide), devicePixelRatioF());
        painter.drawPixmap(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), check,
                           QRectF(check.rect()));
        painter.restore();
    }

    // The subtitle: at most two lines, the last cut with an ellipsis.
    const QFontMetricsF subtitleMetrics(subtitleFont());
    painter.setFont(subtitleFont());
    painter.setPen(VLColor::textTertiary());
    // The layout serves to find the line breaks; the text itself is drawn by hand so that the last
    // line can be elided.
    QTextLayout layout(subtitle(style_), subtitleFont());
    layout.beginLayout();
    double y = inner.top() + titleMetrics.height() + captionSpacing;
    for (int line = 0; line < subtitleLineLimit; ++line) {
        QTextLine textLine = layout.createLine();
        // No valid line comes back once the text is used up, so a short subtitle stops after one
        // line.
        if (!textLine.isValid()) {
            break;
        }
        textLine.setLineWidth(inner.width());
        QString text = subtitle(style_).mid(textLine.textStart(), textLine.textLength());
        // The last permitted line is given the whole remainder, not just the part the layout
        // placed on it. Only then can elidedText() notice the overflow; a remainder that fits
        // comes back unchanged.
        if (line == subtitleLineLimit - 1) {
            text = subtitleMetrics.elidedText(subtitle(style_).mid(textLine.textStart()),
                                              Qt::ElideRight, inner.width());
        }
        // Drawing at a point places the baseline there, hence the added ascent. Trimming drops the
        // space left at a line break.
        painter.drawText(QPointF(inner.left(), y + subtitleMetrics.ascent()), text.trimmed());
        y += subtitleMetrics.lineSpacing();
    }
    layout.endLayout();
}

void DisplayStyleCard::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovered_ = true;
    hover_->animateTo(1.0, VLAnimation::quick());
    followHover();
}

void DisplayStyleCard::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    hover_->animateTo(0.0, VLAnimation::quick());
    followHover();
}

void DisplayStyleCard::followHover() {
    // With reduced motion the target stays 1.0, so the card never swells. Callers update hovered_
    // or selected_ before calling this.
    const bool swells = hovered_ && !selected_ && !reduceMotion_;
    scale_->animateTo(swells ? hoveredScale : 1.0, VLAnimation::quick());
}

} // namespace velmora
