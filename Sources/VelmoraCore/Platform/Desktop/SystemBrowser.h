#pragma once

#include <QUrl>

#include <functional>

// The user's default web browser.
namespace velmora::SystemBrowser {

// Opens the address in the desktop's default browser through xdg-open.
// False when xdg-open could not be started at all. When it ends with a
// failure later (no browser is set up, or the one found would not start),
// launchFailed runs on this thread's event loop; a launch that succeeds
// calls nothing. xdg-open is left to run as long as it likes (a browser it
// starts may keep it waiting), in a session of its own: neither the caller,
// the program's exit nor a Ctrl+C in its terminal stops it. Needs a running
// application on the calling thread.
bool open(const QUrl& url, std::function<void()> launchFailed = {});

} // namespace velmora::SystemBrowser
