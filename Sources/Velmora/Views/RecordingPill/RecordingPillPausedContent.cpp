/*
 * Lays out the paused pill as one row, with a dot and label at the start and the time and two
 * round buttons at the end. The style is read only in the constructor, where it sets the time's
 * font size, the margins and whether the row height is fixed. Afterwards only the two texts
 * change. Nothing here reacts to a click, so the button accessors are where an owner connects.
 */
#include "RecordingPillPausedContent.h"

#include "RecordingPillRoundButton.h"
#include "RecordingPillStateDot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

RecordingPillPausedContent::RecordingPillPausedContent(RecordingDisplayStyle style, int baseHeight,
                                                       QWidget* parent)
    : QWidget(parent)
    , label_(new VLLabel(QString(), VLFont::font(12, QFont::DemiBold, VLFont::Design::rounded),
                         VLColor::warning(), this))
    , elapsed_(new VLLabel(QString(),
                           VLFont::font(style == RecordingDisplayStyle::notch ? 12 : 11,
                                        QFont::Medium, VLFont::Design::monospaced),
                           VLColor::textTertiary(), this))
    , resumeButton_(new RecordingPillRoundButton(
          QStringLiteral("play.fill"), VLColor::withOpacity(VLColor::primary(), 0.2),
          VLColor::primary(), QStringLiteral("Resume recording"), this))
    , stopButton_(new RecordingPillRoundButton(
          QStringLiteral("stop.fill"), VLColor::withOpacity(VLColor::error(), 0.75),
          VLColor::textOnColor(), QStringLiteral("Stop recording"), this)) {
    const bool notch = style == RecordingDisplayStyle::notch;
    auto* row = new QWidget(this);
    // Only the panel row is pinned to the base height; in the notch style baseHeight is not used
    // and the row takes its natural height.
    if (!notch) {
        row->setFixedHeight(baseHeight);
    }
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(notch ? 12 : 16, 0, notch ? 12 : 16, 0);
    layout->setSpacing(8);
    layout->addWidget(new RecordingPillStateDot(VLColor::warning(), row));
    label_->setParent(row);
    layout->addWidget(label_);
    if (notch) {
        // The stretch that follows may shrink to nothing, so this fixed spacer is what keeps the
        // label off the time when the row is tight.
        layout->addSpacing(4);
    }
    layout->addStretch(1);
    elapsed_->setParent(row);
    elapsed_->setObjectName(QStringLiteral("pausedElapsed"));
    layout->addWidget(elapsed_);
    resumeButton_->setParent(row);
    resumeButton_->setObjectName(QStringLiteral("resumeButton"));
    layout->addWidget(resumeButton_);
    stopButton_->setParent(row);
    stopButton_->setObjectName(QStringLiteral("stopButton"));
    layout->addWidget(stopButton_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Equal stretches centre the row: a 40 px row in a 60 px widget gets 10 px above and 10 px
    // below.
    column->addStretch(1);
    column->addWidget(row);
    column->addStretch(1);
}

void RecordingPillPausedContent::setLabel(const QString& label) {
    label_->setText(label);
}

void RecordingPillPausedContent::setElapsedText(const QString& text) {
    elapsed_->setText(text);
}

} // namespace velmora
