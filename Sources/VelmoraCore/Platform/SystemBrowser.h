#pragma once

#include <QUrl>

// The user's default web browser.
namespace velmora::SystemBrowser {

// Opens the address in the desktop's default browser (through xdg-open on
// a plain X11 desktop). False when no browser could be started; nothing
// waits for the page. Needs a running GUI application.
bool open(const QUrl& url);

} // namespace velmora::SystemBrowser
