/*
 * Walks sway's tree depth first and flattens it into a list, a parent before its children and
 * tiled children before floating ones.
 */
#include "SwayView.h"

#include <QJsonArray>
#include <QJsonValue>

namespace dantrel::test {
namespace {

void collect(const QJsonObject& node, bool floating, QList<SwayView>& views) {
    // A missing pid reads as 0, so a node without a process adds no view, though its children are
    // still visited.
    if (const qint64 process = node.value(QLatin1StringView("pid")).toInteger(); process > 0) {
        const QJsonObject rect = node.value(QLatin1StringView("rect")).toObject();
        const QString appId = node.value(QLatin1StringView("app_id")).toString();
        // The X11 class is the fallback for an absent or empty app_id.
        views.append(SwayView{
            process,
            node.value(QLatin1StringView("shell")).toString(),
            appId.isEmpty() ? node.value(QLatin1StringView("window_properties"))
                                  .toObject()
                                  .value(QLatin1StringView("class"))
                                  .toString()
                            : appId,
            node.value(QLatin1StringView("name")).toString(),
            floating,
            QRect(rect.value(QLatin1StringView("x")).toInt(),
                  rect.value(QLatin1StringView("y")).toInt(),
                  rect.value(QLatin1StringView("width")).toInt(),
                  rect.value(QLatin1StringView("height")).toInt()),
        });
    }
    for (const QJsonValue child : node.value(QLatin1StringView("nodes")).toArray()) {
        collect(child.toObject(), floating, views);
    }
    // Everything below a floating node counts as floating, since the loop above hands the flag on:
    // a window tiled inside a floating container is reported as floating too.
    for (const QJsonValue child : node.value(QLatin1StringView("floating_nodes")).toArray()) {
        collect(child.toObject(), true, views);
    }
}

} // namespace

QList<SwayView> SwayView::inTree(const QJsonObject& tree) {
    QList<SwayView> views;
    collect(tree, false, views);
    return views;
}

} // namespace dantrel::test
