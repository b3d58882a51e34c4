#pragma once

#include "VelmoraCore/Contracts/Insertion/PasteboardSnapshot.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// What the program offers on a Wayland selection: its data in each form, by
// MIME type, in the order offered.
struct WaylandSelectionContent {
    PasteboardItemData forms;

    bool operator==(const WaylandSelectionContent&) const = default;

    // text as UTF-8 in every text form (WaylandTextForms::types()).
    static WaylandSelectionContent plainText(const QString& text);
    // The forms of all items in one, as a Wayland selection holds a single
    // item; a type several items offer keeps the first item's data.
    static WaylandSelectionContent mergedItems(const QList<PasteboardItemData>& items);

    bool isEmpty() const { return forms.isEmpty(); }
    QStringList types() const;
    std::optional<QByteArray> dataFor(const QString& type) const;
    // The text of its preferred text form; none without one.
    std::optional<QString> text() const;
};

} // namespace velmora
