/*
 * Builds a row of chips inside a scroll area without scroll bars and reports clicks through two
 * callbacks. The click handlers here change no filter state themselves: the owner decides and
 * hands the result back through setFilters. Both callbacks are called without a check, so neither
 * may be empty.
 */
#include "HistoryFilterChips.h"

#include "Velmora/Design/HoverChip.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLSpacing.h"

#include <QHBoxLayout>

namespace velmora {
namespace {

QString favoritesTooltip(bool selected) {
    return selected ? QStringLiteral("Show all transcriptions")
                    : QStringLiteral("Show only favorites");
}

} // namespace

HistoryFilterChips::HistoryFilterChips(HistoryDateFilter dateFilter, bool showFavoritesOnly,
                                       std::function<void(HistoryDateFilter)> setDateFilter,
                                       std::function<void(bool)> setShowFavoritesOnly,
                                       ContinuousClock& clock, QWidget* parent)
    : VLScrollArea(parent), showFavoritesOnly_(showFavoritesOnly) {
    setObjectName(QStringLiteral("historyFilterChips"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);

    auto* content = new QWidget(this);
    content->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(content);
    // The workspace insets the row to the edge its other sections start at.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::small);
    // The chips are appended in the order of allHistoryDateFilters, and setFilters relies on that
    // to pair them by index.
    for (const HistoryDateFilter filter : allHistoryDateFilters) {
        const QString label = chipLabel(filter);
        auto* chip = new HoverChip(
            label, std::nullopt, filter == dateFilter, VLColor::primary(),
            [setDateFilter, filter] { setDateFilter(filter); }, content, clock);
        chip->setObjectName(QStringLiteral("historyDateChip_") + toRawValue(filter));
        chip->setToolTip(QStringLiteral("Show ") + label.toLower() +
                         QStringLiteral(" transcriptions"));
        row->addWidget(chip);
        dateChips_.append(chip);
    }
    // The handler reads showFavoritesOnly_ at click time, not the constructor argument, so it asks
    // for the opposite of the latest setFilters value: after setFilters(..., true) a click asks
    // for false.
    favoritesChip_ = new HoverChip(
        QStringLiteral("Favorites"), QStringLiteral("star.fill"), showFavoritesOnly,
        VLColor::warning(),
        [this, setShowFavoritesOnly] { setShowFavoritesOnly(!showFavoritesOnly_); }, content,
        clock);
    favoritesChip_->setObjectName(QStringLiteral("historyFavoritesChip"));
    favoritesChip_->setToolTip(favoritesTooltip(showFavoritesOnly));
    row->addWidget(favoritesChip_);
    // The content is stretched to the viewport's width, so this takes the spare room and keeps the
    // chips together at the leading edge.
    row->addStretch(1);
    setWidget(content);
    // With both scroll bars off, the area takes exactly the height its chips ask for.
    setFixedHeight(content->sizeHint().height());
}

// Calls neither callback itself, so an owner can call it in answer to one without starting a loop.
void HistoryFilterChips::setFilters(HistoryDateFilter dateFilter, bool showFavoritesOnly) {
    for (qsizetype index = 0; index < dateChips_.size(); ++index) {
        dateChips_[index]->setSelected(allHistoryDateFilters[static_cast<std::size_t>(index)] ==
                                       dateFilter);
    }
    showFavoritesOnly_ = showFavoritesOnly;
    favoritesChip_->setSelected(showFavoritesOnly);
    favoritesChip_->setToolTip(favoritesTooltip(showFavoritesOnly));
}

} // namespace velmora
