/*
 * Assembles its contents once, in the constructor, from the texts, icon and tint handed in.
 * Neither text is stored separately: the two getters read them back from the labels, so what they
 * return is what the labels hold.
 */
#include "MeetingCapabilityCard.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLIconTile.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QVBoxLayout>

namespace velmora {

MeetingCapabilityCard::MeetingCapabilityCard(const QString& icon, const QColor& iconTint,
                                             const QString& title, const QString& detail,
                                             ContinuousClock& clock, QWidget* parent)
    : VLCard(CardElevation::standard, parent, clock)
    , tile_(new VLIconTile(icon, VLIconTile::Size::regular, this))
    , title_(new VLLabel(title, VLFont::font(VLTypeSize::callout, QFont::Medium),
                         VLColor::textPrimary(), this))
    , detail_(new VLLabel(detail, VLFont::font(VLTypeSize::body), VLColor::textSecondary(), this)) {
    tile_->setTint(iconTint);
    title_->setObjectName(QStringLiteral("capabilityTitle"));
    detail_->setObjectName(QStringLiteral("capabilityDetail"));
    // A wrapped label can break over several lines, so a long detail makes the card taller instead
    // of forcing it wider.
    detail_->setWordWrap(true);
    setMinimumHeight(minimumCardHeight);
    // Fills the width it is given; beside others of its kind, all share it
    // equally, whatever their texts.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHorizontalStretch(1);
    setSizePolicy(policy);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(VLSpacing::xLarge, VLSpacing::xLarge, VLSpacing::xLarge,
                               VLSpacing::xLarge);
    column->setSpacing(VLSpacing::medium);
    column->addWidget(tile_, 0, Qt::AlignLeft);
    column->addWidget(title_);
    column->addWidget(detail_);
    // Takes up height beyond the content, so a card stretched by its minimum height or a taller
    // neighbour does not spread its three widgets apart.
    column->addStretch(1);
}

QString MeetingCapabilityCard::title() const {
    return title_->text();
}

QString MeetingCapabilityCard::detail() const {
    return detail_->text();
}

} // namespace velmora
