#pragma once

#include "VelmoraCore/Library/Records/TranscriptionRecord.h"

#include <QHash>
#include <QString>

namespace velmora {

// The heights of the Transcripts list's rows (HistoryRow::preferredHeight).
// Shaping a preview to learn whether it takes one line or two is most of a
// row's measuring, so the one-line width of each preview text is kept: a
// search or a filter listing records the list measured before (the whole
// list is measured as it is laid out), or another width, shapes nothing
// again. The first `rememberedTexts` texts measured are kept, the newest
// records' as the list is measured newest first.
class HistoryRowHeights {
public:
    static constexpr qsizetype rememberedTexts = 1 << 16;

    int of(const TranscriptionRecord& record, int width);

private:
    struct Measured {
        qsizetype length;
        int advance;
    };

    int advanceOf(const QString& preview);

    // By the text's hash; its length tells another text of the same hash.
    QHash<size_t, Measured> advances_;
};

} // namespace velmora
