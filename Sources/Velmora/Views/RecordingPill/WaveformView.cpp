/*
 * Eases a displayed level towards the newest input level and paints it as bars. New levels only
 * move the target; each tick closes part of the gap and requests the repaint, and the ticker runs
 * between the show and hide events.
 */
#include "WaveformView.h"

#include "WaveformBars.h"

#include <QPainter>

namespace velmora {

WaveformView::WaveformView(std::vector<float> levels, int barCount, QWidget* parent,
                           ContinuousClock& clock)
    : QWidget(parent)
    , levels_(std::move(levels))
    , barCount_(barCount)
    , ticker_(clock, VLFrameTicker::sixtyPerSecond, [this] { smoothingTick(); }) {
    setAccessibleName(QStringLiteral("Audio level"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

WaveformView::~WaveformView() = default;

void WaveformView::setLevels(std::vector<float> levels) {
    levels_ = std::move(levels);
    target_ = WaveformBars::newestLevel(levels_);
}

QSize WaveformView::sizeHint() const {
    // A bar count of zero or less still asks for one bar's width of 6, so the hint never
    // collapses.
    return QSize(std::max(barCount_, 1) * 6, 20);
}

void WaveformView::showEvent(QShowEvent* event) {
    target_ = WaveformBars::newestLevel(levels_);
    // Starts at the target, so a reopened view does not animate from the level it was hidden with.
    displayed_ = target_;
    ticker_.start();
    QWidget::showEvent(event);
}

void WaveformView::hideEvent(QHideEvent* event) {
    ticker_.stop();
    QWidget::hideEvent(event);
}

void WaveformView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    WaveformBars::paint(painter, QSizeF(size()), displayed_, barCount_);
}

void WaveformView::smoothingTick() {
    // From 0 towards 1, two ticks give 0.55 and 0.7975; from 1 towards 0 they give 0.86 and
    // 0.7396.
    const float factor = displayed_ < target_ ? attackFactor : releaseFactor;
    displayed_ += factor * (target_ - displayed_);
    update();
}

} // namespace velmora
