/*
 * Draws symbols with plain painter calls in a box of 16 by 16 units, sharing a few helpers for
 * circles, bars, stars, the checkmark and the microphone. Outlined symbols switch the brush off,
 * solid shapes switch the pen off, and the filled circles paint a disc first and then erase the
 * mark from it. That order matters, because erasing works on pixels already there. The painter's
 * pen and brush come from the caller, and the helpers that change them restore them.
 */
#include "SymbolDrawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace velmora {
namespace {

// The middle of the 16-unit box; the circles, the checkmark and the microphone are laid out around
// it.
constexpr QPointF centre(8, 8);
constexpr double circleRadius = 7;

// Cuts a shape out of what is already drawn (for the ".fill" symbols, whose
// inner mark shows the background).
template <typename Shape>
void cutOut(QPainter& painter, Shape shape) {
    painter.save();
    // Clear makes the covered pixels transparent whatever the colour, so a shape counts by its
    // coverage alone. It needs a target with an alpha channel, and it erases all that is there,
    // not just the disc. The restore brings normal drawing back.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    shape();
    painter.restore();
}

void outlineCircle(QPainter& painter) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    // The stroke straddles the path: radius 6.5 with a pen 1.5 wide reaches out to 7.25.
    painter.drawEllipse(centre, circleRadius - 0.5, circleRadius - 0.5);
    painter.restore();
}

void filledCircle(QPainter& painter) {
    painter.save();
    painter.setPen(Qt::NoPen);
    // Drawn without a pen, so the radius itself is 7.25, the same outer edge as the outlined
    // circle has.
    painter.drawEllipse(centre, circleRadius + 0.25, circleRadius + 0.25);
    painter.restore();
}

// Vertical bars centred on `middle`, `heights` long, `gap` apart.
void bars(QPainter& painter, QPointF middle, const std::vector<double>& heights, double gap) {
    // Half of the total spread lies to each side of the middle. Five bars 2.8 apart around x = 8
    // start at 8 - 2.8 * 4 / 2 = 2.4 and end at 13.6. The size is converted to double before 1 is
    // taken off, so an empty list does not wrap around; it draws nothing.
    const double left = middle.x() - gap * (static_cast<double>(heights.size()) - 1) / 2;
    for (std::size_t index = 0; index < heights.size(); ++index) {
        const double x = left + gap * static_cast<double>(index);
        painter.drawLine(QPointF(x, middle.y() - heights[index] / 2),
                         QPointF(x, middle.y() + heights[index] / 2));
    }
}

QPainterPath fourPointStar(QPointF middle, double radius) {
    // Control points this close to the middle pull the edges inwards between the tips. For radius
    // 5.5 the waist is 1.54, and each curve passes its halfway point at 0.39 of the radius, about
    // 2.1 units from the middle on both axes.
    const double waist = radius * 0.28;
    QPainterPath path;
    path.moveTo(middle.x(), middle.y() - radius);
    path.quadTo(middle.x() + waist, middle.y() - waist, middle.x() + radius, middle.y());
    path.quadTo(middle.x() + waist, middle.y() + waist, middle.x(), middle.y() + radius);
    path.quadTo(middle.x() - waist, middle.y() + waist, middle.x() - radius, middle.y());
    path.quadTo(middle.x() - waist, middle.y() - waist, middle.x(), middle.y() - radius);
    path.closeSubpath();
    return path;
}

void fillPath(QPainter& painter, const QPainterPath& path) {
    painter.save();
    // Without the pen the shape keeps its exact size and sharp tips; a stroke would add half its
    // width all round.
    painter.setPen(Qt::NoPen);
    painter.drawPath(path);
    painter.restore();
}

// The scale applies to the distances from the centre and not to the pen, so a smaller mark keeps
// its line weight. The points run from the left end through the low corner to the right end.
void checkmark(QPainter& painter, double scale) {
    const QPointF points[] = {centre + QPointF(-3.2, 0.2) * scale,
                              centre + QPointF(-0.9, 2.6) * scale,
                              centre + QPointF(3.4, -2.4) * scale};
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(points, 3);
    painter.restore();
}

// A rounded capsule, an open cradle below it and a short stem. As with the checkmark, the scale
// changes the shape but not the line width.
void microphone(QPainter& painter, double scale) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    const QRectF capsule(centre.x() - 1.6 * scale, centre.y() - 4.2 * scale, 3.2 * scale,
                         5.6 * scale);
    painter.drawRoundedRect(capsule, 1.6 * scale, 1.6 * scale);
    QPainterPath cradle;
    cradle.moveTo(centre + QPointF(-3.2, -0.4) * scale);
    // With both control points at 3.6 the curve is lowest at 2.6 below the centre (before
    // scaling), which is just where the stem begins. Change one and the other must follow.
    cradle.cubicTo(centre + QPointF(-3.2, 3.6) * scale, centre + QPointF(3.2, 3.6) * scale,
                   centre + QPointF(3.2, -0.4) * scale);
    painter.drawPath(cradle);
    painter.drawLine(centre + QPointF(0, 2.6) * scale, centre + QPointF(0, 4.4) * scale);
    painter.restore();
}

} // namespace

void SymbolDrawing::waveform(QPainter& painter) {
    bars(painter, centre, {3, 7, 12, 8, 4}, 2.8);
}

void SymbolDrawing::waveformCircle(QPainter& painter) {
    outlineCircle(painter);
    bars(painter, centre, {2.5, 5.5, 3.5}, 2.6);
}

void SymbolDrawing::waveformCircleFill(QPainter& painter) {
    filledCircle(painter);
    // The bars are stroked with the caller's pen, so the gaps are as wide as the bars of the
    // outlined version.
    cutOut(painter, [&] { bars(painter, centre, {2.5, 5.5, 3.5}, 2.6); });
}

void SymbolDrawing::waveformWithMagnifier(QPainter& painter) {
    bars(painter, QPointF(5.5, 7), {3, 8, 5}, 2.5);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(10.5, 9.5), 2.8, 2.8);
    // The lens edge on the diagonal lies near (12.48, 11.48), so the handle starts right at the
    // rim.
    painter.drawLine(QPointF(12.6, 11.6), QPointF(14.8, 13.8));
    painter.restore();
}

void SymbolDrawing::waveformWithMinus(QPainter& painter) {
    // Shifted left to leave room for the badge: the four bars stand at 2.1, 4.7, 7.3 and 9.9, and
    // with a pen 1.5 wide the last one ends at 10.65, just before the badge's round cap at 10.75.
    bars(painter, QPointF(6, 8), {3, 8, 11, 6}, 2.6);
    painter.drawLine(QPointF(11.5, 12.5), QPointF(15, 12.5));
}

void SymbolDrawing::waveformWithPlus(QPainter& painter) {
    bars(painter, QPointF(6, 8), {3, 8, 11, 6}, 2.6);
    painter.drawLine(QPointF(11.5, 12.5), QPointF(15, 12.5));
    // Crosses the horizontal line at its middle, (13.25, 12.5); both arms are 3.5 long.
    painter.drawLine(QPointF(13.25, 10.75), QPointF(13.25, 14.25));
}

void SymbolDrawing::waveformPathEcg(QPainter& painter) {
    const QPointF points[] = {{1, 8}, {4.5, 8}, {6, 4}, {8.5, 13}, {10.5, 3}, {12, 8}, {15, 8}};
    painter.save();
    // An open line of straight segments: level, up, down, up and level again.
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(points, static_cast<int>(std::size(points)));
    painter.restore();
}

void SymbolDrawing::sparkles(QPainter& painter) {
    fillPath(painter, fourPointStar(QPointF(6.5, 9), 5.5));
    fillPath(painter, fourPointStar(QPointF(12.5, 3.5), 2.8));
    fillPath(painter, fourPointStar(QPointF(13, 12.5), 2));
}

void SymbolDrawing::sparklesOnStack(QPainter& painter) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(1.5, 5.5, 13, 9), 2, 2);
    painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 3.5));
    painter.restore();
    // Filled after the restore, since the star needs the brush that the outline switched off.
    fillPath(painter, fourPointStar(QPointF(8, 10), 3.2));
}

void SymbolDrawing::wandAndStars(QPainter& painter) {
    // The wand ends at (10, 6), short of the largest star's middle at (11.5, 4.5), so that the
    // star sits at its tip.
    painter.drawLine(QPointF(2, 14), QPointF(10, 6));
    fillPath(painter, fourPointStar(QPointF(11.5, 4.5), 2.6));
    fillPath(painter, fourPointStar(QPointF(5, 3.5), 2));
    fillPath(painter, fourPointStar(QPointF(13.5, 11), 1.8));
}

void SymbolDrawing::checkmarkCircle(QPainter& painter) {
    outlineCircle(painter);
    checkmark(painter, 1.0);
}

void SymbolDrawing::checkmarkCircleFill(QPainter& painter) {
    filledCircle(painter);
    cutOut(painter, [&] { checkmark(painter, 1.0); });
}

void SymbolDrawing::boltCircle(QPainter& painter) {
    outlineCircle(painter);
    painter.save();
    painter.setPen(Qt::NoPen);
    // The corners pair up through the middle of the box: (8.9, 3.2) mirrors (7.1, 12.8), and (5,
    // 8.8) mirrors (11, 7.2). Moving one corner alone tilts the bolt off centre.
    const QPointF bolt[] = {{8.9, 3.2},  {5.0, 8.8},  {7.6, 8.8},
                            {7.1, 12.8}, {11.0, 7.2}, {8.4, 7.2}};
    painter.drawPolygon(bolt, 6);
    painter.restore();
}

void SymbolDrawing::exclamationmarkCircle(QPainter& painter) {
    outlineCircle(painter);
    painter.drawLine(QPointF(8, 4.2), QPointF(8, 9));
    // A point takes the size and the cap of the pen, so a round pen gives a dot as wide as the
    // line above it.
    painter.drawPoint(QPointF(8, 11.6));
}

void SymbolDrawing::exclamationmarkCircleFill(QPainter& painter) {
    filledCircle(painter);
    cutOut(painter, [&] {
        painter.drawLine(QPointF(8, 4.2), QPointF(8, 9));
        painter.drawPoint(QPointF(8, 11.6));
    });
}

void SymbolDrawing::xmark(QPainter& painter) {
    painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

void SymbolDrawing::xmarkCircleFill(QPainter& painter) {
    filledCircle(painter);
    cutOut(painter, [&] {
        painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    });
}

void SymbolDrawing::stopCircle(QPainter& painter) {
    outlineCircle(painter);
    // The lambda is called on the spot to build the path, as fillPath takes a finished one.
    fillPath(painter, [] {
        QPainterPath path;
        path.addRoundedRect(QRectF(5.5, 5.5, 5, 5), 1, 1);
        return path;
    }());
}

void SymbolDrawing::stopCircleFill(QPainter& painter) {
    filledCircle(painter);
    // The colour given here has no effect under the Clear mode; it just has to be opaque.
    cutOut(painter, [&] { painter.fillRect(QRectF(5.5, 5.5, 5, 5), Qt::black); });
}

void SymbolDrawing::playCircleFill(QPainter& painter) {
    filledCircle(painter);
    cutOut(painter, [&] {
        // The corners average to about (7.97, 8), so the triangle looks centred in the disc
        // although its box lies right of the middle.
        QPainterPath triangle;
        triangle.moveTo(6.3, 4.8);
        triangle.lineTo(11.3, 8);
        triangle.lineTo(6.3, 11.2);
        triangle.closeSubpath();
        painter.fillPath(triangle, Qt::black);
    });
}

void SymbolDrawing::pauseCircle(QPainter& painter) {
    outlineCircle(painter);
    painter.drawLine(QPointF(6.5, 5.5), QPointF(6.5, 10.5));
    painter.drawLine(QPointF(9.5, 5.5), QPointF(9.5, 10.5));
}

void SymbolDrawing::pauseCircleFill(QPainter& painter) {
    filledCircle(painter);
    cutOut(painter, [&] {
        painter.drawLine(QPointF(6.5, 5.5), QPointF(6.5, 10.5));
        painter.drawLine(QPointF(9.5, 5.5), QPointF(9.5, 10.5));
    });
}

void SymbolDrawing::micCircle(QPainter& painter) {
    outlineCircle(painter);
    microphone(painter, 0.75);
}

void SymbolDrawing::micCircleFill(QPainter& painter) {
    filledCircle(painter);
    cutOut(painter, [&] { microphone(painter, 0.75); });
}

void SymbolDrawing::micBadgePlus(QPainter& painter) {
    // The microphone to the left, a plus badge at the lower right.
    painter.save();
    // Moves the microphone's centre from (8, 8) to (6, 7.5). The restore below puts the origin
    // back before the badge is drawn in box coordinates.
    painter.translate(-2, -0.5);
    microphone(painter, 1.1);
    painter.restore();
    painter.drawLine(QPointF(12.5, 9), QPointF(12.5, 15));
    painter.drawLine(QPointF(9.5, 12), QPointF(15.5, 12));
}

void SymbolDrawing::starSlash(QPainter& painter) {
    QPainterPath star;
    for (int point = 0; point < 10; ++point) {
        // Even corners are the tips and odd ones the notches between them, 36 degrees apart from
        // the top. Corner 0 lands at (8, 2.1), corner 1 near (9.65, 6.33).
        const double radius = point % 2 == 0 ? 6.5 : 2.8;
        const double angle = -std::numbers::pi / 2 + point * std::numbers::pi / 5;
        // The middle is at 8.6 because a five-pointed star reaches further up than down: its tips
        // span about 2.1 to 13.9, which centres it in the box.
        const QPointF vertex(8 + radius * std::cos(angle), 8.6 + radius * std::sin(angle));
        point == 0 ? star.moveTo(vertex) : star.lineTo(vertex);
    }
    star.closeSubpath();
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(star);
    painter.restore();
    painter.drawLine(QPointF(2, 2), QPointF(14, 14));
}

void SymbolDrawing::sliderHorizontal3(QPainter& painter) {
    // Each pair holds a track's height and the x of its knob.
    for (const auto& [y, knob] :
         std::array<std::pair<double, double>, 3>{{{3.5, 10.5}, {8, 5}, {12.5, 9}}}) {
        painter.drawLine(QPointF(1.5, y), QPointF(14.5, y));
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(knob, y), 1.9, 1.9);
        painter.restore();
    }
}

void SymbolDrawing::rectangleSplit3x1(QPainter& painter) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.5, 1.5);
    painter.restore();
    // The dividers split the 13-unit width into near thirds: 1.5 + 13 / 3 is about 5.8, and two
    // thirds give about 10.2.
    painter.drawLine(QPointF(5.8, 3.5), QPointF(5.8, 12.5));
    painter.drawLine(QPointF(10.2, 3.5), QPointF(10.2, 12.5));
}

void SymbolDrawing::macwindow(QPainter& painter) {
    // A window: its frame, and the title bar drawn as a band across the top.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
    painter.restore();
    painter.drawLine(QPointF(1.5, 5.8), QPointF(14.5, 5.8));
}

void SymbolDrawing::chevronDown(QPainter& painter) {
    // Copying the pen keeps its colour, caps and joins while the width changes.
    QPen stroke = painter.pen();
    stroke.setWidthF(2);
    painter.setPen(stroke);
    // Both arms run 5.5 across and 5.5 down, so they meet at a right angle.
    painter.drawPolyline(QPolygonF{QPointF(2.5, 5.5), QPointF(8, 11), QPointF(13.5, 5.5)});
}

void SymbolDrawing::textCursor(QPainter& painter) {
    painter.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
    painter.drawLine(QPointF(5.5, 2.5), QPointF(10.5, 2.5));
    painter.drawLine(QPointF(5.5, 13.5), QPointF(10.5, 13.5));
}

void SymbolDrawing::questionmarkSquareDashed(QPainter& painter) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    QPen dashed = painter.pen();
    dashed.setWidthF(1.2);
    // Dash lengths count in pen widths: 1.5 * 1.2 = 1.8 units drawn and 1.8 * 1.2 = 2.16 left
    // free. Round caps lengthen each dash by 1.2 in all, so about 0.96 of the gap remains visible.
    dashed.setDashPattern({1.5, 1.8});
    painter.setPen(dashed);
    painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2.5, 2.5);
    painter.restore();
    // The question mark: a hook, its stem and the dot.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    QPainterPath hook;
    hook.moveTo(5.8, 6.3);
    hook.cubicTo(5.8, 3.6, 10.2, 3.6, 10.2, 6.1);
    // Starts where the first curve ends and bends back to the middle, ending at y = 9.6 above the
    // dot.
    hook.cubicTo(10.2, 7.8, 8, 7.9, 8, 9.6);
    painter.drawPath(hook);
    painter.restore();
    painter.save();
    painter.setPen(Qt::NoPen);
    // A filled dot 1.8 wide, a little wider than the usual stroke.
    painter.drawEllipse(QPointF(8, 11.9), 0.9, 0.9);
    painter.restore();
}

} // namespace velmora
