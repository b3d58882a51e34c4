/*
 * Turns a stream of channel measurements into a title, a coloured state word and a bar. Every
 * measurement, the first included, goes through setActivity, which asks state for the word and
 * colour and level for the bar's length. A title given at construction stays fixed; without one
 * the title follows the channel's index. The last measurement is kept so that the next can be
 * compared with it.
 */
#include "AudioChannelMeterView.h"

#include "AudioLevelBar.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

QString inputTitle(qint64 index) {
    return QStringLiteral("Input ") + QString::number(index);
}

} // namespace

AudioChannelMeterView::AudioChannelMeterView(const AudioChannelActivity& activity, QWidget* parent)
    : QWidget(parent)
    , inputLabel_(
          new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textSecondary(), this))
    , stateLabel_(new VLLabel(QString(), VLFont::font(VLTypeSize::tag, QFont::DemiBold),
                              VLColor::textTertiary(), this))
    , bar_(new AudioLevelBar(this)) {
    setObjectName(QStringLiteral("channelMeter"));
    inputLabel_->setObjectName(QStringLiteral("meterInputLabel"));
    stateLabel_->setObjectName(QStringLiteral("meterStateLabel"));
    bar_->setObjectName(QStringLiteral("meterBar"));
    bar_->setRange(0, barSteps);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(VLSpacing::xSmall + VLSpacing::xxSmall);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xSmall);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(inputLabel_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(stateLabel_, 0, Qt::AlignVCenter);
    column->addLayout(row);
    column->addWidget(bar_);

    activity_.index = activity.index + 1; // differs, so the first call fills every part
    setActivity(activity);
}

AudioChannelMeterView::AudioChannelMeterView(const QString& title,
                                             const AudioChannelActivity& activity, QWidget* parent)
    : AudioChannelMeterView(activity, parent) {
    // The delegated constructor has already filled the meter in and titled it by channel number.
    // Storing the title here stops setActivity from replacing it when a later measurement carries
    // another index.
    title_ = title;
    setTitle(title);
}

void AudioChannelMeterView::setTitle(const QString& title) {
    inputLabel_->setText(title);
    bar_->setAccessibleName(title + QStringLiteral(" level"));
}

void AudioChannelMeterView::setActivity(const AudioChannelActivity& activity) {
    // Meters are reused for other channels, so the title is rewritten when the index changes, and
    // only then.
    if (!title_ && activity.index != activity_.index) {
        setTitle(inputTitle(activity.index));
    }
    activity_ = activity;
    const State current = state(activity);
    stateLabel_->setText(current.word.toUpper());
    stateLabel_->setColor(current.color);
    // Setting a palette sends a change event and repaints, so it happens only when the state's
    // colour changes, not for each measurement.
    if (bar_->palette().color(QPalette::Highlight) != current.color) {
        QPalette palette = bar_->palette();
        palette.setColor(QPalette::Highlight, current.color);
        bar_->setPalette(palette);
    }
    // A progress bar repaints itself at once (and everything under it) when
    // its value moves far enough; with a snapshot for every buffer that is a
    // paint per meter per buffer. The new value waits for the next frame.
    bar_->setUpdatesEnabled(false);
    // QProgressBar ignores a value outside its range, so level's limit matters: a peak of 1.3
    // becomes 1.0 and fills all 1000 steps instead of leaving the old value standing. A peak of
    // 0.25 gives 250.
    bar_->setValue(static_cast<int>(std::lround(level(activity) * barSteps)));
    // Turning updates back on schedules the one repaint that shows the new value.
    bar_->setUpdatesEnabled(true);
}

AudioChannelMeterView::State AudioChannelMeterView::state(const AudioChannelActivity& activity) {
    // Clipping is tested first, so a channel that is both clipping and active reads "Clipping".
    if (activity.isClipping) {
        return {QStringLiteral("Clipping"), VLColor::error()};
    }
    if (activity.isActive) {
        return {QStringLiteral("Active"), VLColor::primary()};
    }
    return {QStringLiteral("Silent"), VLColor::textTertiary()};
}

double AudioChannelMeterView::level(const AudioChannelActivity& activity) {
    const double peak = activity.peak;
    // Every comparison with NaN is false, so the negated test catches it here, where peak <= 0
    // would let it through.
    if (!(peak > 0)) {
        return 0; // also a peak that is not a number
    }
    return std::min(peak, 1.0);
}

} // namespace velmora
