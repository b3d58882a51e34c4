#pragma once

#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QString>

namespace dantrel::test {

// A window sway manages, as its IPC tree (get_tree) describes it: the
// process, the app id of a native window or the class of an X11 one, the
// title, whether it floats, and where it is in the layout.
struct SwayView {
    qint64 processId = 0;
    // "xdg_shell" or "xwayland".
    QString shell;
    QString appIdOrClass;
    QString title;
    bool floating = false;
    QRect rect;

    // Every window in a get_tree answer, tiled ones and floating ones.
    static QList<SwayView> inTree(const QJsonObject& tree);
};

} // namespace dantrel::test
