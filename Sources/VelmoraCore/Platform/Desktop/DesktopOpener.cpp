/*
 * Starts the opener with the target as its one argument and reports whether the start worked, not
 * whether the target opened.
 */
#include "DesktopOpener.h"

#include "VelmoraCore/Support/Process/ChildProcess.h"

#include <QLoggingCategory>

#include <exception>
#include <thread>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(lcDesktopOpener, "com.dantrel.DesktopOpener")

} // namespace

bool DesktopOpener::open(const QString& target, const QString& opener) {
    try {
        ChildProcess child = ChildProcess::spawn(ChildProcessLaunch{
            .executable = opener,
            .arguments = {target},
            .environment = std::nullopt,
            .workingDirectory = {},
            .discardOutput = true,
        });
        // The child moves into the detached thread, which waits for it so that a finished opener
        // does not stay behind as a zombie.
        std::thread([child = std::move(child)]() mutable { child.waitForEnd([] {}); }).detach();
        return true;
    } catch (const std::exception& error) {
        qCWarning(lcDesktopOpener) << "The opener could not start:" << error.what();
        return false;
    }
}

} // namespace velmora
