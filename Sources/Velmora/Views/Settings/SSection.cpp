/*
 * Stacks a heading, a card and an optional footer in one column and sends rows added later to the
 * card's own inner layout. The constructor builds all the parts once; addWidget touches only
 * content_, so the heading and footer keep their places however many rows follow.
 */
#include "SSection.h"

#include "Velmora/Design/VLCard.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLHeadingLabel.h"
#include "Velmora/Design/VLTracking.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QVBoxLayout>

namespace velmora {

namespace {

QFont titleFont() {
    QFont font = VLTracking{VLTracking::sectionHeader}.applied(
        VLFont::font(VLTypeSize::caption, QFont::Medium));
    font.setCapitalization(QFont::AllUppercase);
    return font;
}

} // namespace

SSection::SSection(ContinuousClock& clock, const QString& title,
                   const std::optional<QString>& footer, QWidget* parent)
    : QWidget(parent), title_(title) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    titleLabel_ = new VLHeadingLabel(title, titleFont(), VLColor::textSecondary(), this);
    titleLabel_->setObjectName(QStringLiteral("sectionTitle"));
    column->addWidget(titleLabel_);

    card_ = new VLCard(VLCard::CardElevation::standard, this, clock);
    card_->setObjectName(QStringLiteral("sectionCard"));
    content_ = new QVBoxLayout(card_);
    // Takes 24 from each side of the card, so rows get 48 less than its width.
    content_->setContentsMargins(cardInset, cardInset, cardInset, cardInset);
    content_->setSpacing(0);
    column->addWidget(card_);

    // Only nullopt leaves footerLabel_ null. A present but empty string still makes a label, so
    // test the pointer, not the text.
    if (footer.has_value()) {
        footerLabel_ =
            new VLLabel(*footer, VLFont::font(VLTypeSize::tag), VLColor::textTertiary(), this);
        footerLabel_->setObjectName(QStringLiteral("sectionFooter"));
        footerLabel_->setWordWrap(true);
        footerLabel_->setContentsMargins(footerIndent, 0, 0, 0);
        column->addWidget(footerLabel_);
    }
}

void SSection::addWidget(QWidget* content) {
    content_->addWidget(content);
}

} // namespace velmora
