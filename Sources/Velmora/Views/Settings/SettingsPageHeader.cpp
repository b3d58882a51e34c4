/*
 * Lays out an icon tile beside a column of two text lines, the title above the subtitle. The
 * constructor does all the work, and the accessors then give out the parts it made.
 */
#include "SettingsPageHeader.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLHeadingLabel.h"
#include "Velmora/Design/VLIconTile.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora {

SettingsPageHeader::SettingsPageHeader(const QString& title, const QString& subtitle,
                                       const QString& icon, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settingsPageHeader"));
    auto* row = new QHBoxLayout(this);
    // The space below belongs to the header's own margin, so a page that adds its own spacing gets
    // both.
    row->setContentsMargins(0, 0, 0, bottomSpace);
    row->setSpacing(spacing);

    tile_ = new VLIconTile(icon, VLIconTile::Size::pageHeader, this);
    tile_->setObjectName(QStringLiteral("pageHeaderIcon"));
    row->addWidget(tile_, 0, Qt::AlignVCenter);

    // Made without a parent; addLayout below hands it to the row, which then owns it.
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(lineSpacing);
    title_ = new VLHeadingLabel(
        title, VLFont::font(VLTypeSize::title, QFont::DemiBold, VLFont::Design::rounded),
        VLColor::textPrimary(), this);
    title_->setObjectName(QStringLiteral("pageHeaderTitle"));
    texts->addWidget(title_);
    subtitle_ =
        new VLLabel(subtitle, VLFont::font(VLTypeSize::body), VLColor::textSecondary(), this);
    subtitle_->setObjectName(QStringLiteral("pageHeaderSubtitle"));
    subtitle_->setWordWrap(true);
    texts->addWidget(subtitle_);
    // The stretch of 1 gives the texts the width left by the tile, which is the room the subtitle
    // wraps in.
    row->addLayout(texts, 1);
}

} // namespace velmora
