/*
 * Builds a card with an icon tile on the left and a heading over a wrapping paragraph on the
 * right. Everything is set up in the constructor and nothing changes afterwards; the paragraph
 * comes from the static body(), which can also be read without making a card.
 */
#include "MeetingsAppStoreImportGuidanceCard.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLIconTile.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "VelmoraCore/AppProfile/AppBranding.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora {

// Puts the text together on each call, with the application's display name in the middle. The
// spaces around the name belong to the two literals, so keep them when editing the wording.
QString MeetingsAppStoreImportGuidanceCard::body() {
    return QStringLiteral("Choose a call recording from your computer. ") +
           AppBranding::displayName +
           QStringLiteral(" keeps the transcript, summary, action items, and retry path in "
                          "Meetings. Use Transcripts for one-off audio-to-text files.");
}

MeetingsAppStoreImportGuidanceCard::MeetingsAppStoreImportGuidanceCard(ContinuousClock& clock,
                                                                       QWidget* parent)
    : VLCard(CardElevation::standard, parent, clock) {
    setObjectName(QStringLiteral("appStoreImportGuidanceCard"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(VLSpacing::large, VLSpacing::large, VLSpacing::large, VLSpacing::large);
    row->setSpacing(VLSpacing::medium);
    row->addWidget(
        new VLIconTile(QStringLiteral("square.and.arrow.down"), VLIconTile::Size::regular, this), 0,
        Qt::AlignTop);
    // Made without a parent: addLayout below hands it to the row, which then owns it.
    auto* text = new QVBoxLayout;
    text->setSpacing(VLSpacing::xSmall);
    auto* heading = new VLLabel(title, VLFont::font(VLTypeSize::callout, QFont::Medium),
                                VLColor::textPrimary(), this);
    heading->setObjectName(QStringLiteral("guidanceTitle"));
    auto* detail =
        new VLLabel(body(), VLFont::font(VLTypeSize::body), VLColor::textSecondary(), this);
    detail->setObjectName(QStringLiteral("guidanceBody"));
    detail->setWordWrap(true);
    text->addWidget(heading);
    text->addWidget(detail);
    // The stretch gives the texts all the width the tile leaves, which is the width the paragraph
    // wraps to.
    row->addLayout(text, 1);
}

} // namespace velmora
