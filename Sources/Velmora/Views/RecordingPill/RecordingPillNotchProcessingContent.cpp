/*
 * Shows a dictation in progress as a header row over one text row, refreshed as a whole by update.
 * The symbol is the one part compared with its previous value, since it has to be rendered to a
 * pixmap. Cancel goes straight to the callback given at construction.
 */
#include "RecordingPillNotchProcessingContent.h"

#include "RecordingPillInlineStatus.h"
#include "RecordingPillProcessingContent.h"
#include "RecordingPillSpinner.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLTruncatedText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

RecordingPillNotchProcessingContent::RecordingPillNotchProcessingContent(
    ContinuousClock& clock, std::function<void()> cancel, QWidget* parent)
    : QWidget(parent)
    , symbol_(new QLabel(this))
    , label_(new VLLabel(QString(), VLFont::font(12, QFont::DemiBold, VLFont::Design::rounded),
                         VLColor::textPrimary(), this))
    , spinner_(new RecordingPillSpinner(0.7, VLColor::primary(), clock, this))
    , cancel_(RecordingPillInlineStatus::makeCancelButton(
          RecordingPillProcessingContent::cancelHelp(), this))
    , second_(new VLTruncatedText(VLFont::font(11), VLColor::textSecondary(), 1, this)) {
    label_->setElided(true);
    second_->setObjectName(QStringLiteral("processingSecondRow"));
    // The callback is captured by value, so it lasts as long as the connection. Calling an empty
    // std::function would throw, hence the check.
    connect(cancel_, &QPushButton::clicked, this, [cancel] {
        if (cancel) {
            cancel();
        }
    });
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(symbol_);
    header->addWidget(label_, 1);
    header->addSpacing(4);
    header->addWidget(spinner_);
    header->addWidget(cancel_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 0, 12, 0);
    column->setSpacing(4);
    column->addStretch(1);
    column->addLayout(header);
    column->addWidget(second_);
    column->addStretch(1);
}

void RecordingPillNotchProcessingContent::update(const QString& label,
                                                 const RecordingPillProcessingStatus& status,
                                                 const QString& rawTranscription,
                                                 bool isEnhancing) {
    // Redraws when either the symbol or its colour differs, so a change of colour alone still
    // counts.
    if (status.indicatorSymbol != indicator_ || status.indicatorColor != indicatorColor_) {
        indicator_ = status.indicatorSymbol;
        indicatorColor_ = status.indicatorColor;
        symbol_->setPixmap(
            SymbolIcon::pixmap(indicator_, indicatorColor_, 12, devicePixelRatioF()));
    }
    label_->setText(label);
    // While hidden, the spinner takes no space in the header, and the label widens into it.
    spinner_->setVisible(isEnhancing);
    const bool hasText = !rawTranscription.isEmpty();
    // One flag picks both limit and text, which keeps them matched: an empty transcription gives
    // the subtitle on one line, "Hello" gives that text with room for two.
    second_->setLineLimit(hasText ? 2 : 1);
    second_->setFullText(hasText ? rawTranscription : status.subtitle);
}

} // namespace velmora
