/*
 * Wraps a card holding a small caption and the result text in a plain widget. The text is set
 * through the setter, which hands it unchanged to the truncating label.
 */
#include "FirstDictationResultCard.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Onboarding/OnboardingCard.h"

#include <QVBoxLayout>

namespace velmora {

FirstDictationResultCard::FirstDictationResultCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("firstDictationResultCard"));
    auto* outer = new QVBoxLayout(this);
    // Zero margins let the inner card fill this widget to its edges, so the card's own layout
    // alone decides the padding around the texts.
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new OnboardingCard(VLColor::surfaceElevated(), this);
    outer->addWidget(card);

    auto* column = card->makeContentLayout<QVBoxLayout>(VLSpacing::xSmall);
    auto* label = new VLLabel(QStringLiteral("Latest result"), VLFont::font(VLTypeSize::caption),
                              VLColor::textTertiary(), card);
    label->setObjectName(QStringLiteral("latestResultLabel"));
    column->addWidget(label);
    preview_ = new VLTruncatedText(VLFont::font(VLTypeSize::body), VLColor::textPrimary(),
                                   lineLimit, card);
    preview_->setObjectName(QStringLiteral("latestResultText"));
    // Both flags are needed for the text to be selectable with the pointer and from the keyboard.
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(preview_);
}

// May be called again for a newer result; the text replaces the former one in the same label.
void FirstDictationResultCard::setPreview(const QString& preview) {
    preview_->setFullText(preview);
}

} // namespace velmora
