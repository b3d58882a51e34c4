/*
 * Measures list rows through HistoryRow, answering a preview's one-line width from the cache where
 * it can.
 */
#include "HistoryRowHeights.h"

#include "HistoryRow.h"

namespace velmora {

int HistoryRowHeights::of(const TranscriptionRecord& record, int width) {
    return HistoryRow::preferredHeight(
        record, width, [this](const QString& preview) { return advanceOf(preview); });
}

int HistoryRowHeights::advanceOf(const QString& preview) {
    const size_t key = qHash(preview);
    // A hash match of another length is measured afresh and replaces the entry while the cache has
    // room.
    if (const auto known = advances_.constFind(key);
        known != advances_.cend() && known->length == preview.size()) {
        return known->advance;
    }
    const int advance = HistoryRow::previewAdvance(preview);
    if (advances_.size() < rememberedTexts) {
        advances_.insert(key, Measured{preview.size(), advance});
    }
    return advance;
}

} // namespace velmora
