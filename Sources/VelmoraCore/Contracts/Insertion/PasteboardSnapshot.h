#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace velmora {

// One item of the clipboard: its data in each form it offers, by MIME type,
// in the order the owner offered them.
using PasteboardItemData = QList<std::pair<QString, QByteArray>>;

// What the clipboard held, kept to be put back after a paste.
struct PasteboardSnapshot {
    // The clipboard's plain text.
    std::optional<QString> stringValue;
    // Every item with at least one form of data.
    QList<PasteboardItemData> itemData;

    bool operator==(const PasteboardSnapshot&) const = default;
};

} // namespace velmora
