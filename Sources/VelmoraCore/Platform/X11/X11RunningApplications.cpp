#include "X11RunningApplications.h"

#include "VelmoraCore/Contracts/Apps/ApplicationIdentity.h"
#include "X11Display.h"
#include "X11WindowProperties.h"

#include <QCoreApplication>

#include <X11/Xlib.h>

namespace velmora {
namespace {

namespace Properties = X11WindowProperties;

// Far more windows than any desktop holds; a longer list is cut.
constexpr long maximumClients = 65536;

// Whether a taskbar lists the window: its preferred (first) type is normal
// or it states none, and its state does not ask to skip the taskbar.
bool isTaskbarWindow(Display* display, Window window, Atom normalType, Atom skipTaskbar) {
    const QList<unsigned long> types =
        Properties::cardinals(display, window, "_NET_WM_WINDOW_TYPE");
    if (!types.isEmpty() && (normalType == 0 || types.first() != normalType)) {
        return false;
    }
    const QList<unsigned long> states = Properties::cardinals(display, window, "_NET_WM_STATE");
    return skipTaskbar == 0 || !states.contains(skipTaskbar);
}

} // namespace

QList<RunningApplication> X11RunningApplications::read(const QString& displayName,
                                                       std::optional<qint32> ownProcessIdentifier) {
    X11Display connection(displayName);
    if (!connection.isOpen()) {
        return {};
    }
    Display* display = connection.get();
    const qint32 ownProcess =
        ownProcessIdentifier.value_or(static_cast<qint32>(QCoreApplication::applicationPid()));
    const Atom normalType = Properties::existingAtom(display, "_NET_WM_WINDOW_TYPE_NORMAL");
    const Atom skipTaskbar = Properties::existingAtom(display, "_NET_WM_STATE_SKIP_TASKBAR");
    const QList<unsigned long> clients = Properties::cardinals(display, DefaultRootWindow(display),
                                                               "_NET_CLIENT_LIST", maximumClients);
    connection.takeError();

    QList<RunningApplication> applications;
    for (const unsigned long client : clients) {
        const auto window = static_cast<Window>(client);
        if (!isTaskbarWindow(display, window, normalType, skipTaskbar)) {
            connection.takeError();
            continue;
        }
        const ActiveWindowInfo info{Properties::processIdentifier(display, window),
                                    Properties::desktopEntryId(display, window),
                                    Properties::windowClass(display, window), std::nullopt};
        // A window that went away meanwhile answered with errors.
        if (connection.takeError()) {
            continue;
        }
        if (std::optional<QString> identifier = ApplicationIdentity::identifier(info, ownProcess)) {
            applications.append({std::move(*identifier), info.processIdentifier});
        }
    }
    return applications;
}

} // namespace velmora
