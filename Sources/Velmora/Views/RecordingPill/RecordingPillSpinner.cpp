/*
 * Draws a faint full ring and, over it, a rounded arc whose angle is worked out from the clock at
 * paint time, so no rotation state is kept. The ticker only asks for repaints, between the show
 * and hide events; a late frame makes the arc jump ahead instead of turning slower.
 */
#include "RecordingPillSpinner.h"

#include "Velmora/Design/Motion/VLFrameTicker.h"

#include <QPainter>

#include <cmath>

namespace velmora {

RecordingPillSpinner::RecordingPillSpinner(double scale, QColor tint, ContinuousClock& clock,
                                           QWidget* parent)
    : QWidget(parent)
    , tint_(std::move(tint))
    , clock_(clock)
    , ticker_(std::make_unique<VLFrameTicker>(clock, VLFrameTicker::thirtyPerSecond,
                                              [this] { update(); })) {
    const int side = static_cast<int>(std::round(16 * scale));
    setFixedSize(side, side);
    setObjectName(QStringLiteral("enhancementSpinner"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Defined here because destroying the unique_ptr needs the complete VLFrameTicker type, which the
// header only declares.
RecordingPillSpinner::~RecordingPillSpinner() = default;

double RecordingPillSpinner::rotationDegrees() const {
    const double seconds = std::chrono::duration<double>(clock_.now().time_since_epoch()).count();
    // The fraction of the current second sets the angle: 12.25 s leaves 0.25, so 90 degrees.
    return std::fmod(seconds, 1.0) * 360.0;
}

void RecordingPillSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double pen = std::max(1.5, width() / 8.0);
    const QRectF arc = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    painter.setPen(QPen(QColor(tint_.red(), tint_.green(), tint_.blue(), 60), pen));
    painter.drawEllipse(arc);
    painter.setPen(QPen(tint_, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign turns
    // the arc clockwise.
    painter.drawArc(arc, static_cast<int>(-rotationDegrees() * 16), 100 * 16);
}

void RecordingPillSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ticker_->start();
}

void RecordingPillSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    ticker_->stop();
}

} // namespace velmora
