/*
 * Draws a day title in capitals, while title() and the accessible name keep the text as it was
 * given.
 */
#include "HistorySectionHeader.h"

#include "HistoryRow.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTracking.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QFontMetrics>

namespace velmora {
namespace {

QFont headerFont() {
    return VLTracking{VLTracking::sectionHeader}.applied(
        VLFont::font(VLTypeSize::tag, QFont::DemiBold));
}

} // namespace

HistorySectionHeader::HistorySectionHeader(const QString& title, QWidget* parent)
    : VLLabel(title.toUpper(), headerFont(), VLColor::textTertiary(), parent), title_(title) {
    setObjectName(QStringLiteral("historySectionHeader"));
    setContentsMargins(HistoryRow::horizontalPadding, VLSpacing::medium,
                       HistoryRow::horizontalPadding, VLSpacing::xSmall);
    setAccessibleName(title);
}

// Adds the vertical margins set in the constructor to one line of text, so the list can place a
// header before creating it; the two must change together.
int HistorySectionHeader::preferredHeight() {
    return QFontMetrics(headerFont()).height() + VLSpacing::medium + VLSpacing::xSmall;
}

} // namespace velmora
