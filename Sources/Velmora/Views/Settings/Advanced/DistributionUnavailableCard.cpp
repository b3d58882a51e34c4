/*
 * Lays out a notice from a symbol beside a title and a wrapping message. The wording is settled
 * once, in the constructor's initialiser list, by the static message(), which asks the channel for
 * its explanation and falls back to a general sentence.
 */
#include "DistributionUnavailableCard.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora {

DistributionUnavailableCard::DistributionUnavailableCard(AppDistributionCapability capability,
                                                         AppDistributionChannel channel,
                                                         QWidget* parent)
    : QWidget(parent)
    , title_(new VLLabel(QStringLiteral("Not in this build"),
                         VLFont::font(VLTypeSize::headline, QFont::DemiBold),
                         VLColor::textPrimary()))
    , message_(new VLLabel(message(capability, channel), VLFont::font(VLTypeSize::caption),
                           VLColor::textSecondary())) {
    setObjectName(QStringLiteral("distributionUnavailableCard"));
    title_->setObjectName(QStringLiteral("distributionUnavailableTitle"));
    message_->setObjectName(QStringLiteral("distributionUnavailableMessage"));
    message_->setWordWrap(true);
    auto* symbol = new QLabel;
    const int side = VLTypeSize::title;
    symbol->setPixmap(SymbolIcon::pixmap(QStringLiteral("slash.circle"), VLColor::textSecondary(),
                                         side, devicePixelRatioF()));
    // The fixed square stops the row from stretching the symbol's label.
    symbol->setFixedSize(side, side);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(VLSpacing::xxSmall);
    texts->addWidget(title_);
    texts->addWidget(message_);
    // Constructing this layout on the card matters for ownership: the symbol and both labels were
    // created without a parent, and joining this layout makes them children of the card, deleted
    // with it.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::medium);
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
}

QString DistributionUnavailableCard::message(AppDistributionCapability capability,
                                             AppDistributionChannel channel) {
    // The channel goes first here, the reverse of this method's own parameter order. An empty
    // optional selects the general sentence.
    return unavailableMessage(channel, capability)
        .value_or(QStringLiteral("This capability is not available in the current build."));
}

} // namespace velmora
