#pragma once

#include <QVariant>
#include <QWidget>

// A column whose blocks (a workspace's heading, search field, totals, chips
// and list) start at one left edge. A view marks the widget whose vertical
// layout holds them; the layout check holds every marked column to it.
namespace velmora::VLBlockColumn {

inline constexpr char markProperty[] = "vlBlocksShareLeftEdge";

inline void mark(QWidget& column) {
    column.setProperty(markProperty, true);
}

inline bool isMarked(const QWidget& column) {
    return column.property(markProperty).toBool();
}

} // namespace velmora::VLBlockColumn
