/*
 * Draws a small recording display into a preview area, as a rounded panel or as a notch. paint()
 * picks the branch by style and passes it the rectangle from frame(), which positions the scaled
 * size() within the area. Both branches paint the shadow first, then the gradient and the contents
 * over it, working inwards from the pill's edges. Selection alters the shadow and border and is
 * handed on to the waveform bars.
 */
#include "DisplayStyleMockPill.h"

#include "MockWaveformBars.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "VelmoraCore/Presentation/RecordingDisplay/RecordingDisplayMetrics.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {

constexpr double spacing = 5;
constexpr double groupSpacing = 3;
const QString elapsed = QStringLiteral("0:12");

struct ShadowLook {
    QColor color;
    double radius = 0;
};

// A soft shadow below `shape`, 2 points down: a few widening, fading
// strokes around the shape's outline.
void paintShadow(QPainter& painter, const QPainterPath& shape, const ShadowLook& look) {
    constexpr int layers = 4;
    const QPainterPath moved = shape.translated(0, 2);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    // For radius 8 the strokes are 8, 6, 4 and 2 wide, and half of each falls outside the shape,
    // so the shadow reaches 4 beyond the moved outline. Each carries a quarter of the colour's
    // alpha: 0.2 becomes four strokes of 0.05 that build up towards the outline.
    for (int layer = layers; layer >= 1; --layer) {
        QColor color = look.color;
        color.setAlphaF(look.color.alphaF() / layers);
        painter.setPen(
            QPen(color, look.radius * layer / layers, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(moved);
    }
    painter.restore();
}

QLinearGradient pillGradient(const QRectF& pill) {
    QLinearGradient gradient(pill.topLeft(), pill.bottomRight());
    gradient.setColorAt(0, VLColor::withOpacity(VLColor::backgroundDark(), 0.98));
    gradient.setColorAt(1, VLColor::withOpacity(VLColor::surface(), 0.95));
    return gradient;
}

QColor borderColor(bool selected) {
    return selected ? VLColor::withOpacity(VLColor::primary(), 0.3) : VLColor::pillBorder();
}

void paintText(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
               double left, double centreY) {
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    // Turns a vertical centre into the baseline drawText() expects. With ascent 7 and descent 2
    // the baseline lies 2.5 below the centre, which puts the middle of the text's height on
    // centreY.
    painter.drawText(QPointF(left, centreY + (metrics.ascent() - metrics.descent()) / 2), text);
}

void paintSymbol(QPainter& painter, const QString& name, const QColor& color, int size,
                 const QPointF& centre) {
    // A painter without a device counts as ratio 1.
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // Requested at twice the device's ratio, so these tiny symbols have pixels to spare; the
    // explicit target rectangle below keeps the drawn size at `size` regardless.
    const QPixmap symbol = SymbolIcon::pixmap(name, color, size, ratio * 2);
    painter.drawPixmap(QRectF(centre.x() - size / 2.0, centre.y() - size / 2.0, size, size), symbol,
                       QRectF(symbol.rect()));
}

QFont timeFont() {
    return VLFont::font(7, QFont::Medium, VLFont::Design::monospaced);
}

} // namespace

QSizeF DisplayStyleMockPill::size() const {
    const RecordingDisplayMetrics metrics = RecordingDisplayLayoutMetrics::metrics(style);
    // The two styles have their own factors, applied to width and height alike so the proportions
    // hold.
    const double factor = style == RecordingDisplayStyle::notch ? notchScale : panelScale;
    return {metrics.width * factor, metrics.baseHeight * factor};
}

QRectF DisplayStyleMockPill::frame(const QRectF& previewArea) const {
    const QSizeF pill = size();
    const double left = previewArea.center().x() - pill.width() / 2;
    // The notch hangs from the top edge of the area, while the panel is centred in both
    // directions.
    if (style == RecordingDisplayStyle::notch) {
        return {QPointF(left, previewArea.top()), pill};
    }
    return {QPointF(left, previewArea.center().y() - pill.height() / 2), pill};
}

void DisplayStyleMockPill::paint(QPainter& painter, const QRectF& previewArea) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (style == RecordingDisplayStyle::notch) {
        paintNotch(painter, frame(previewArea));
    } else {
        paintPanel(painter, frame(previewArea));
    }
    painter.restore();
}

void DisplayStyleMockPill::paintPanel(QPainter& painter, const QRectF& pill) const {
    QPainterPath shape;
    // Half the height as radius makes the ends full semicircles.
    const double radius = pill.height() / 2;
    shape.addRoundedRect(pill, radius, radius);
    paintShadow(painter, shape,
                isSelected ? ShadowLook{VLColor::withOpacity(VLColor::primary(), 0.2), 8}
                           : ShadowLook{VLColor::withOpacity(VLColor::backgroundDark(), 0.2), 4});
    // The nearly opaque fill covers the inner halves of the shadow's strokes, so it has to come
    // after them.
    painter.fillPath(shape, pillGradient(pill));
    painter.strokePath(shape, QPen(borderColor(isSelected), 0.5));

    const QRectF inner = pill.adjusted(10, 6, -10, -6);
    const double middle = inner.center().y();
    // Leading: the mode's dot and name.
    painter.setPen(Qt::NoPen);
    painter.setBrush(VLColor::primary());
    painter.drawEllipse(QRectF(inner.left(), middle - 2.5, 5, 5));
    const QFont modeFont = VLFont::font(8, QFont::Medium);
    const double modeLeft = inner.left() + 5 + groupSpacing;
    paintText(painter, QStringLiteral("Voice"), modeFont, VLColor::textSecondary(), modeLeft,
              middle);
    // Measured with the font the name was drawn in, since this edge is where the waveform's room
    // begins.
    const double modeRight =
        modeLeft + QFontMetricsF(modeFont).horizontalAdvance(QStringLiteral("Voice"));

    // Trailing: the time, then pause and stop.
    const double buttons = 9 + groupSpacing + 9;
    const double timeWidth = QFontMetricsF(timeFont()).horizontalAdvance(elapsed);
    // The trailing group is placed from the right edge inwards: two discs of 9 with a gap of 3
    // take 21, then another gap of 3, then the time's measured width. The stop disc's centre is
    // thus 4.5 from the edge and the pause disc's 16.5.
    const double trailingLeft = inner.right() - buttons - groupSpacing - timeWidth;
    paintText(painter, elapsed, timeFont(), VLColor::textPrimary(), trailingLeft, middle);
    const QPointF pause(inner.right() - 9 - groupSpacing - 4.5, middle);
    const QPointF stop(inner.right() - 4.5, middle);
    // paintText() left its text colour as the pen, which would outline the discs.
    painter.setPen(Qt::NoPen);
    painter.setBrush(VLColor::withOpacity(VLColor::warning(), 0.2));
    painter.drawEllipse(pause, 4.5, 4.5);
    paintSymbol(painter, QStringLiteral("pause.fill"), VLColor::warning(), 4, pause);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VLColor::withOpacity(VLColor::error(), 0.75));
    painter.drawEllipse(stop, 4.5, 4.5);
    paintSymbol(painter, QStringLiteral("stop.fill"), VLColor::textOnColor(), 4, stop);

    // The waveform takes what is left between them.
    const QRectF waveform(modeRight + spacing, middle - 7,
                          trailingLeft - spacing - (modeRight + spacing), 14);
    MockWaveformBars{2.2, 1.8, 14, isSelected, MockWaveformBars::mockLevels()}.paint(painter,
                                                                                     waveform);
}

void DisplayStyleMockPill::paintNotch(QPainter& painter, const QRectF& pill) const {
    const double radius = 14 * notchScale;
    QPainterPath shape;
    // The top corners stay square because they meet the edge of the preview. The bottom ones are
    // curves whose control point is the corner itself, starting and ending one radius away from
    // it.
    shape.moveTo(pill.topLeft());
    shape.lineTo(pill.topRight());
    shape.lineTo(pill.right(), pill.bottom() - radius);
    shape.quadTo(pill.bottomRight(), QPointF(pill.right() - radius, pill.bottom()));
    shape.lineTo(pill.left() + radius, pill.bottom());
    shape.quadTo(pill.bottomLeft(), QPointF(pill.left(), pill.bottom() - radius));
    shape.closeSubpath();
    paintShadow(painter, shape,
                isSelected ? ShadowLook{VLColor::withOpacity(VLColor::primary(), 0.12), 6}
                           : ShadowLook{VLColor::withOpacity(VLColor::backgroundDark(), 0.2), 3});
    painter.fillPath(shape, pillGradient(pill));

    painter.save();
    // Keeps the contents inside the notch's curved outline, and is lifted again before the border
    // is stroked, so the border keeps its full width.
    painter.setClipPath(shape);
    const QRectF inner = pill.adjusted(10, 5, -10, -5);
    const double middle = inner.center().y();
    double x = inner.left();
    paintSymbol(painter, QStringLiteral("mic.fill"), VLColor::primary(), 6,
                QPointF(x + 2.75, middle));
    // Contents run from the left with x as a cursor: a slot of 5.5 for the microphone and a gap of
    // 5 put the time 10.5 in from the inner edge.
    x += 5.5 + spacing;
    paintText(painter, elapsed, timeFont(), VLColor::textPrimary(), x, middle);
    x += QFontMetricsF(timeFont()).horizontalAdvance(elapsed) + spacing;
    // Unlike the panel's waveform, this one gets a fixed width of 40 and does not depend on where
    // the stop disc sits.
    MockWaveformBars{2, 2, 8, isSelected, MockWaveformBars::mockLevels()}.paint(
        painter, QRectF(x, middle - 4, 40, 8));
    // Anchored to the right edge rather than to x, so the time's width does not move it.
    const QPointF stop(inner.right() - 3.5, middle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VLColor::withOpacity(VLColor::error(), 0.75));
    painter.drawEllipse(stop, 3.5, 3.5);
    // The stop sign is a plain 3 by 3 square with rounded corners, centred on the disc, instead of
    // a symbol pixmap.
    painter.setBrush(VLColor::textPrimary());
    painter.drawRoundedRect(QRectF(stop.x() - 1.5, stop.y() - 1.5, 3, 3), 1, 1);
    painter.restore();

    painter.strokePath(shape, QPen(borderColor(isSelected), 0.5));
}

} // namespace velmora
