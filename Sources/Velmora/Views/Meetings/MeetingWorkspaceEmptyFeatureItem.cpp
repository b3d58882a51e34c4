/*
 * Stacks a symbol, a title and a wrapping detail on a MeetingsPanel, which paints the background
 * and supplies the padding. The item keeps no copies of its texts: the accessors read them back
 * from the child widgets.
 */
#include "MeetingWorkspaceEmptyFeatureItem.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Meetings/MeetingSymbolImage.h"

#include <QVBoxLayout>

namespace velmora {

MeetingWorkspaceEmptyFeatureItem::MeetingWorkspaceEmptyFeatureItem(const QString& icon,
                                                                   const QString& title,
                                                                   const QString& detail,
                                                                   QWidget* parent)
    : MeetingsPanel(VLSpacing::large, VLRadius::panel, parent)
    , icon_(new MeetingSymbolImage(icon, VLColor::primary(), VLTypeSize::title, iconFrame, this))
    , title_(new VLLabel(title, VLFont::font(VLTypeSize::body, QFont::Medium),
                         VLColor::textPrimary(), this))
    , detail_(
          new VLLabel(detail, VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this)) {
    title_->setObjectName(QStringLiteral("featureTitle"));
    detail_->setObjectName(QStringLiteral("featureDetail"));
    detail_->setWordWrap(true);
    // Fills the width it is given; beside others of its kind, all share it
    // equally, whatever their texts.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHorizontalStretch(1);
    setSizePolicy(policy);
    auto* column = new QVBoxLayout(this);
    // The panel's padding is already in the widget's contents margins, so margins here would be
    // added on top of it.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::small);
    column->addWidget(icon_, 0, Qt::AlignLeft);
    column->addWidget(title_);
    column->addWidget(detail_);
    // Takes up spare height, so that in a row of items with details of different lengths the texts
    // stay at the top instead of spreading apart.
    column->addStretch(1);
}

// Returns a reference to the string held by the child image, so it must not be kept beyond the
// life of this item.
const QString& MeetingWorkspaceEmptyFeatureItem::icon() const {
    return icon_->symbol();
}

QString MeetingWorkspaceEmptyFeatureItem::title() const {
    return title_->text();
}

QString MeetingWorkspaceEmptyFeatureItem::detail() const {
    return detail_->text();
}

} // namespace velmora
