#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora {

// One line of the Transcripts list: a day group's title, or the position
// of a record in the fetched library list.
struct HistoryListEntry {
    std::optional<QString> sectionTitle;
    qsizetype recordPosition = -1;

    bool operator==(const HistoryListEntry&) const = default;
};

} // namespace velmora
