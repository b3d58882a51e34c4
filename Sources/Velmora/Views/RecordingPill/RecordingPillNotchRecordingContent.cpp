/*
 * Arranges the live recording controls in a header row, with the partial text as a second row that
 * exists only while it has content. Each setter passes its value straight to one child widget, so
 * they can be called in any order and at different rates. The pause and stop buttons are connected
 * by whoever fetches them through the accessors.
 */
#include "RecordingPillNotchRecordingContent.h"

#include "RecordingPillRoundButton.h"
#include "RecordingPillStateDot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "WaveformView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora {

RecordingPillNotchRecordingContent::RecordingPillNotchRecordingContent(ContinuousClock& clock,
                                                                       QWidget* parent)
    : QWidget(parent)
    , label_(new VLLabel(QString(), VLFont::font(12, QFont::DemiBold, VLFont::Design::rounded),
                         VLColor::textPrimary(), this))
    , waveform_(new WaveformView({}, 7, this, clock))
    , pauseButton_(new RecordingPillRoundButton(
          QStringLiteral("pause.fill"), VLColor::withOpacity(VLColor::warning(), 0.2),
          VLColor::warning(), QStringLiteral("Pause recording"), this))
    , stopButton_(new RecordingPillRoundButton(
          QStringLiteral("stop.fill"), VLColor::withOpacity(VLColor::error(), 0.75),
          VLColor::textOnColor(), QStringLiteral("Stop recording"), this))
    , timer_(new VLLabel(QString(), VLFont::font(12, QFont::Medium, VLFont::Design::monospaced),
                         VLColor::textSecondary(), this))
    , partial_(new VLLabel(QString(), VLFont::font(11), VLColor::textSecondary(), this)) {
    label_->setElided(true);
    // With the waveform's size fixed, the label is the header's one stretching item, and it elides
    // when the width runs short.
    waveform_->setFixedSize(84, 12);
    pauseButton_->setObjectName(QStringLiteral("pauseButton"));
    stopButton_->setObjectName(QStringLiteral("stopButton"));
    timer_->setObjectName(QStringLiteral("timerLabel"));
    partial_->setElided(true);
    partial_->setObjectName(QStringLiteral("partialText"));

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new RecordingPillStateDot(VLColor::primary(), this));
    header->addWidget(label_, 1);
    header->addSpacing(4);
    header->addWidget(waveform_);
    header->addWidget(pauseButton_);
    header->addWidget(stopButton_);
    header->addWidget(timer_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 0, 12, 0);
    column->setSpacing(4);
    column->addStretch(1);
    column->addLayout(header);
    column->addWidget(partial_);
    column->addStretch(1);
    // Hides the second row from the start through the same path as later changes, so the header
    // begins centred.
    setPartialText(QString());
}

void RecordingPillNotchRecordingContent::setLabel(const QString& label) {
    label_->setText(label);
}

void RecordingPillNotchRecordingContent::setLevels(std::vector<float> levels) {
    // The vector arrives by value and is moved on, so a caller that gives up its own levels pays
    // for no copy here.
    waveform_->setLevels(std::move(levels));
}

void RecordingPillNotchRecordingContent::setTimer(const QString& text, bool approachingLimit) {
    timer_->setText(text);
    // Colour and accessible description change together, so the warning also reaches those who
    // cannot see the colour. Passing false resets both.
    timer_->setColor(approachingLimit ? VLColor::warning() : VLColor::textSecondary());
    timer_->setAccessibleDescription(approachingLimit ? QStringLiteral("approaching time limit")
                                                      : QString());
}

void RecordingPillNotchRecordingContent::setPartialText(const QString& text) {
    partial_->setText(text);
    // An empty text removes the row from the layout, and the stretches above and below centre the
    // header again.
    partial_->setVisible(!text.isEmpty());
}

} // namespace velmora
