/*
 * Lays out a symbol circle beside a title and a wrapping value, and lets value and symbol be
 * changed later. The constructor keeps the row layout because setContent() swaps a new circle into
 * the old one's place when icon or tint differ. The title is set once.
 */
#include "OnboardingStatusCard.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Onboarding/OnboardingCard.h"
#include "Velmora/Views/Onboarding/OnboardingSymbolCircle.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora {
namespace {

constexpr int circleDiameter = 34;

// Used for the first circle and for replacements, so size and object name stay the same and a
// lookup by name still works after a swap.
OnboardingSymbolCircle* makeSymbol(const QString& icon, const QColor& tint, QWidget* parent) {
    auto* symbol =
        new OnboardingSymbolCircle(icon, tint, circleDiameter, VLTypeSize::title, parent);
    symbol->setObjectName(QStringLiteral("statusCardSymbol"));
    return symbol;
}

} // namespace

OnboardingStatusCard::OnboardingStatusCard(const QString& title, const QString& value,
                                           const QString& icon, const QColor& tint, QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new OnboardingCard(VLColor::surfaceElevated(), this);
    outer->addWidget(card);

    row_ = card->makeContentLayout<QHBoxLayout>(VLSpacing::medium);
    symbol_ = makeSymbol(icon, tint, card);
    row_->addWidget(symbol_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(VLSpacing::xxSmall);
    title_ = new VLLabel(title, VLFont::font(VLTypeSize::callout, QFont::Medium),
                         VLColor::textPrimary(), card);
    title_->setObjectName(QStringLiteral("statusCardTitle"));
    texts->addWidget(title_);
    value_ = new VLLabel(value, VLFont::font(VLTypeSize::body), VLColor::textSecondary(), card);
    value_->setObjectName(QStringLiteral("statusCardValue"));
    value_->setWordWrap(true);
    texts->addWidget(value_);
    // The stretch gives the texts all the width the circle leaves, which is the width the value
    // wraps to.
    row_->addLayout(texts, 1);
}

void OnboardingStatusCard::setContent(const QString& value, const QString& icon,
                                      const QColor& tint) {
    value_->setText(value);
    // The value is already updated at this point; an equal icon and tint just spare the circle
    // from being rebuilt.
    if (symbol_->symbol() == icon && symbol_->tint() == tint) {
        return;
    }
    OnboardingSymbolCircle* next = makeSymbol(icon, tint, symbol_->parentWidget());
    // replaceWidget() hands the old layout item to the caller, so it is deleted here. The item
    // does not own its widget, which is deleted separately afterwards.
    delete row_->replaceWidget(symbol_, next);
    // A reference obtained earlier from symbol() dangles from here on; callers should fetch it
    // again after setContent().
    delete symbol_;
    symbol_ = next;
}

} // namespace velmora
