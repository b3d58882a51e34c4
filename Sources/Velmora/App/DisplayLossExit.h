#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

namespace velmora {

class ProcessExitRescue;
class X11ConnectionLossHandler;

// How the program ends when its X display is gone. The windows' connection
// is dead, so the event loop cannot run the termination that saves a take,
// and Qt's X11 platform ends the process itself: it warns "The X11
// connection broke ..." and calls exit(1) while the audio threads still
// write. While this object lives, each road out that a lost display takes
// runs the program's rescue first:
// - Xlib's handler for a broken connection (X11ConnectionLossHandler), for
//   the platform layer's connections and for Qt's own Xlib one;
// - a message handler in front of the one that was there, which passes
//   every message on and, after Qt's warning, ends the process itself;
// - and an exit handler, for any other exit() while this lives, which runs
//   the rescue before the process goes on ending, as the display's loss when
//   the display no longer takes a connection (Qt may see it first).
// The first two end the process with _exit(1) once the rescue has run, so
// no destructor or exit handler waits on the dead display. Each road that
// knows the display went says so on stderr once the rescue has run, as the
// last line the process writes (displayWentLine): the rescue and the
// toolkit's own complaints about the dead display come before it.
//
// One per process; made on the main thread once the application object
// exists, and gone before the rescue goes.
class DisplayLossExit {
public:
    // How Qt's warnings of a broken X11 connection begin.
    static const QString connectionBrokeWarning;
    // What the process says last when it ends because the display went.
    static constexpr const char* displayWentLine =
        "dantrel: The X11 connection broke: the display went away, so Dantrel ends.\n";

    explicit DisplayLossExit(ProcessExitRescue& rescue);
    ~DisplayLossExit();
    DisplayLossExit(const DisplayLossExit&) = delete;
    DisplayLossExit& operator=(const DisplayLossExit&) = delete;

    // Runs the rescue, then ends the process with status 1.
    [[noreturn]] void exitNow() const;

private:
    static void watchMessage(QtMsgType type, const QMessageLogContext& context,
                             const QString& message);
    static void rescueOnExit();
    static void sayTheDisplayWent();

    ProcessExitRescue& rescue_;
    QtMessageHandler previousMessageHandler_ = nullptr;
    std::unique_ptr<X11ConnectionLossHandler> xlib_;
};

} // namespace velmora
