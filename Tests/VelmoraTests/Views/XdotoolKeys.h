#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace velmora::test {

// Real key presses and releases from the X server (XTest), delivered to the
// window that has the keyboard focus; xdotool's key names ("ctrl+1",
// "BackSpace", "Delete").
inline bool pressKeys(const QStringList& keys) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys);
    return xdotool.waitForFinished(10'000) && xdotool.exitStatus() == QProcess::NormalExit &&
           xdotool.exitCode() == 0;
}

} // namespace velmora::test
