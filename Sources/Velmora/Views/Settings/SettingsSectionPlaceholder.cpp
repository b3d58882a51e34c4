#include "SettingsSectionPlaceholder.h"

#include "Velmora/Design/VLCard.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLHeadingLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QVBoxLayout>

namespace velmora {

SettingsSectionPlaceholder::SettingsSectionPlaceholder(const QString& name, ContinuousClock& clock,
                                                       QWidget* parent)
    : QWidget(parent), name_(name) {
    // The name becomes part of the object name, so several placeholders on one page can be told
    // apart: "AboutSettingsView" gives "sectionPlaceholder_AboutSettingsView".
    setObjectName(QStringLiteral("sectionPlaceholder_") + name);
    setAccessibleName(name);
    auto* outer = new QVBoxLayout(this);
    // No margins outside the card, so its edges line up with the slot; the padding belongs to the
    // inner column.
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new VLCard(VLCard::CardElevation::standard, this, clock);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(VLSpacing::xLarge, VLSpacing::xLarge, VLSpacing::xLarge,
                               VLSpacing::xLarge);
    // Unlike the widget's own object name, the title's is the same in each placeholder, so look it
    // up within one placeholder.
    auto* title = new VLHeadingLabel(name, VLFont::font(VLTypeSize::headline, QFont::Medium),
                                     VLColor::textSecondary(), card);
    title->setObjectName(QStringLiteral("sectionPlaceholderTitle"));
    column->addWidget(title);
}

} // namespace velmora
