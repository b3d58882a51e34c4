#pragma once

#include "Velmora/Design/VLScrollArea.h"
#include "VelmoraCore/Library/Presentation/HistoryDateFilter.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <functional>

namespace velmora {

class HoverChip;

// The four date chips and the favourites chip of the Transcripts list.
class HistoryFilterChips : public VLScrollArea {
    Q_OBJECT

public:
    HistoryFilterChips(HistoryDateFilter dateFilter, bool showFavoritesOnly,
                       std::function<void(HistoryDateFilter)> setDateFilter,
                       std::function<void(bool)> setShowFavoritesOnly, ContinuousClock& clock,
                       QWidget* parent = nullptr);

    // Shows filters changed elsewhere.
    void setFilters(HistoryDateFilter dateFilter, bool showFavoritesOnly);

private:
    QList<HoverChip*> dateChips_;
    HoverChip* favoritesChip_;
    bool showFavoritesOnly_;
};

} // namespace velmora
