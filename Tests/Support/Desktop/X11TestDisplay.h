#pragma once

#include "VelmoraCore/Platform/X11/X11Display.h"

#include <QList>
#include <QStringList>

namespace dantrel::test {

// A short-lived connection to the test display for reading what the window
// manager and the windows publish there.
class X11TestDisplay {
public:
    bool isOpen() const { return display_.isOpen(); }
    // The 32-bit items of `window`'s property `name` (empty when absent).
    QList<unsigned long> items(unsigned long window, const char* name) const;
    // The same without a limit on their number, for large properties such
    // as _NET_WM_ICON.
    QList<unsigned long> allItems(unsigned long window, const char* name) const;
    // The names of the atoms an atom-list property holds (empty when absent).
    QStringList atomNames(unsigned long window, const char* name) const;
    // _NET_ACTIVE_WINDOW, or 0.
    unsigned long activeWindow() const;
    // The top-level windows whose _NET_WM_PID names `process`, mapped or not.
    QList<unsigned long> windowsOfProcess(qint64 process) const;
    // The class half of WM_CLASS, else its instance half (empty when absent).
    QString windowClass(unsigned long window) const;

private:
    velmora::X11Display display_;
};

} // namespace dantrel::test
