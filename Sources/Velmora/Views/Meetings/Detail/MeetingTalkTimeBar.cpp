/*
 * Shows talk time twice from one list of ratios: as painted segments and as a legend of dots and
 * texts. Position in the list ties the two together, because speakerColor picks the colour from
 * the index in both places. The ratios are fixed at construction, while segment positions are
 * worked out anew at each paint, so a resize needs no handling here.
 */
#include "MeetingTalkTimeBar.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "VelmoraCore/Meetings/Presentation/MeetingDetailPresentationSupport.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <functional>

namespace velmora {
namespace {

constexpr int legendDotSide = 6;

// Fills its whole area with whatever `paint` draws.
class PaintedStrip final : public QWidget {
public:
    // The callback is kept for the widget's whole life and run at each paint, so what it captures
    // must stay valid that long.
    PaintedStrip(std::function<void(QPainter&, const QRect&)> paint, QWidget* parent)
        : QWidget(parent), paint_(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paint_(painter, rect());
    }

private:
    std::function<void(QPainter&, const QRect&)> paint_;
};

} // namespace

// The parameter is moved from here; the body must read ratios_ instead.
MeetingTalkTimeBar::MeetingTalkTimeBar(QList<SpeakerRatio> ratios, QWidget* parent)
    : MeetingsPanel(VLSpacing::medium, VLRadius::panel, parent), ratios_(std::move(ratios)) {
    setObjectName(QStringLiteral("talkTimeBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::small);

    auto* caption =
        new VLLabel(QStringLiteral("Talk time"), VLFont::font(VLTypeSize::tag, QFont::DemiBold),
                    VLColor::textTertiary(), this);
    caption->setObjectName(QStringLiteral("talkTimeCaption"));
    column->addWidget(caption);

    bar_ = new PaintedStrip(
        [this](QPainter& painter, const QRect&) {
            // Computed from the bar's width at paint time, not at construction, when the layout
            // has not yet sized it.
            const QList<QRectF> rects = segmentRects();
            for (qsizetype index = 0; index < rects.size(); ++index) {
                QPainterPath segment;
                // Half the height as radius, 8 / 2 = 4, gives the segments round ends.
                segment.addRoundedRect(rects.at(index), barHeight / 2.0, barHeight / 2.0);
                painter.fillPath(segment, speakerColor(index));
            }
        },
        this);
    bar_->setObjectName(QStringLiteral("talkTimeSegments"));
    // The height must match the one segmentRects uses, or segments would be cut off or leave a
    // strip empty.
    bar_->setFixedHeight(barHeight);
    column->addWidget(bar_);

    auto* legend = new QHBoxLayout;
    legend->setContentsMargins(0, 0, 0, 0);
    legend->setSpacing(VLSpacing::large);
    for (qsizetype index = 0; index < ratios_.size(); ++index) {
        auto* entry = new QWidget(this);
        entry->setObjectName(QStringLiteral("talkTimeEntry"));
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(VLSpacing::xSmall);
        const QColor color = speakerColor(index);
        auto* dot = new PaintedStrip(
            [color](QPainter& painter, const QRect& area) {
                // drawEllipse also strokes an outline with the current pen; without this the dot
                // would get a dark rim.
                painter.setPen(Qt::NoPen);
                painter.setBrush(color);
                painter.drawEllipse(QRectF(area));
            },
            entry);
        dot->setFixedSize(legendDotSide, legendDotSide);
        row->addWidget(dot, 0, Qt::AlignVCenter);
        auto* text = new VLLabel(
            MeetingDetailPresentationSupport::talkTimeLegendText(ratios_.at(index)),
            VLFont::font(VLTypeSize::tag, QFont::DemiBold), VLColor::textSecondary(), entry);
        text->setObjectName(QStringLiteral("talkTimeLegendText"));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(text, 0, Qt::AlignVCenter);
        legend->addWidget(entry, 0, Qt::AlignVCenter);
    }
    // Takes the spare width, so the entries stay together at the leading side.
    legend->addStretch(1);
    column->addLayout(legend);
}

QColor MeetingTalkTimeBar::speakerColor(qsizetype index) {
    // Colours repeat after four: index 5 gives 5 % 4 = 1, the accent, the same as index 1. The
    // index must not be negative.
    switch (index % 4) {
    case 0:
        return VLColor::primary();
    case 1:
        return VLColor::accent();
    case 2:
        return VLColor::warning();
    default:
        return VLColor::processingBlue();
    }
}

// Returns one rectangle per ratio in the same order, which the painting relies on to choose
// colours; no ratios give an empty list.
QList<QRectF> MeetingTalkTimeBar::segmentRects() const {
    QList<QRectF> rects;
    const double width = bar_->width();
    double x = 0;
    for (const SpeakerRatio& ratio : ratios_) {
        const double segment =
            MeetingDetailPresentationSupport::talkTimeSegmentWidth(width, ratio.ratio);
        rects << QRectF(x, 0, segment, barHeight);
        // The next segment starts one gap after this one ends: with widths 60 and 40 the second
        // starts at 0 + 60 + 2 = 62 and ends at 102.
        x += segment + segmentGap;
    }
    return rects;
}

} // namespace velmora
