/*
 * Builds a card with a heading row of symbol and title above a preview of the dictated text. The
 * layout is fixed at construction; afterwards the text is replaced through the setter, which
 * passes it straight to the truncating label.
 */
#include "FirstDictationRecap.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Settings/Speech/SpeechSettingsControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

FirstDictationRecap::FirstDictationRecap(QWidget* parent)
    : OnboardingCard(VLColor::surfaceElevated(), parent) {
    setObjectName(QStringLiteral("firstDictationRecap"));
    auto* column = makeContentLayout<QVBoxLayout>(VLSpacing::xSmall);

    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(VLSpacing::xSmall);
    heading->addWidget(SpeechSettingsControls::symbolLabel(QStringLiteral("checkmark.circle.fill"),
                                                           VLColor::success(), VLTypeSize::caption,
                                                           "firstDictationRecapSymbol", this),
                       0, Qt::AlignVCenter);
    auto* title = new VLLabel(QStringLiteral("First dictation captured"),
                              VLFont::font(VLTypeSize::caption, QFont::DemiBold),
                              VLColor::textPrimary(), this);
    title->setObjectName(QStringLiteral("firstDictationRecapTitle"));
    heading->addWidget(title, 0, Qt::AlignVCenter);
    // The trailing stretch takes up the spare width, so the symbol and title stay together at the
    // leading edge instead of spreading across the card.
    heading->addStretch(1);
    column->addLayout(heading);

    preview_ = new VLTruncatedText(VLFont::font(VLTypeSize::body), VLColor::textSecondary(),
                                   previewLineLimit, this);
    preview_->setObjectName(QStringLiteral("firstDictationRecapText"));
    // Qt has separate flags for mouse and keyboard selection, and this sets just the mouse one.
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(preview_);
}

// Takes the full text, not a shortened one: the line limit was given to the label when it was
// built.
void FirstDictationRecap::setPreview(const QString& preview) {
    preview_->setFullText(preview);
}

} // namespace velmora
