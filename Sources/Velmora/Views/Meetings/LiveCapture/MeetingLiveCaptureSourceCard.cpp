/*
 * Stacks a title over a wrapping detail and sets how the card shares a row with its neighbours.
 * Both texts are given at construction, and the getters read them back from the labels, which hold
 * the only copy.
 */
#include "MeetingLiveCaptureSourceCard.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QVBoxLayout>

namespace velmora {

MeetingLiveCaptureSourceCard::MeetingLiveCaptureSourceCard(const QString& title,
                                                           const QString& detail, QWidget* parent)
    : MeetingsPanel(VLSpacing::large, VLRadius::panel, parent)
    , title_(new VLLabel(title, VLFont::font(VLTypeSize::body, QFont::DemiBold),
                         VLColor::textPrimary(), this))
    , detail_(new VLLabel(detail, VLFont::font(VLTypeSize::body), VLColor::textSecondary(), this)) {
    setObjectName(QStringLiteral("liveCaptureSourceCard"));
    title_->setObjectName(QStringLiteral("sourceTitle"));
    detail_->setObjectName(QStringLiteral("sourceDetail"));
    detail_->setWordWrap(true);
    // A minimum, not a fixed height: a long detail can still make the card taller.
    setMinimumHeight(minimumCardHeight);
    // Fills the width it is given; beside others of its kind, all share it
    // equally, whatever their texts.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With equal stretch, three cards in 900 pixels get about 300 each, spacing aside.
    policy.setHorizontalStretch(1);
    setSizePolicy(policy);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::small);
    column->addWidget(title_);
    column->addWidget(detail_);
    // Takes up the spare height; without it the labels would spread down a tall card.
    column->addStretch(1);
}

QString MeetingLiveCaptureSourceCard::title() const {
    return title_->text();
}

QString MeetingLiveCaptureSourceCard::detail() const {
    return detail_->text();
}

} // namespace velmora
