#pragma once

#include "Support/LibraryTake.h"
#include "Support/PrivatePulseServer.h"
#include "Support/ScopedEnvironmentVariable.h"

#include <memory>
#include <optional>

// Xlib's display, named without its header: its macros would reach every
// file built together with this one.
struct _XDisplay;

namespace dantrel::test {

// The user at the test's X server: Alt+Space through XTest, and whether a
// client (the program) holds it.
class AltSpaceUser {
public:
    AltSpaceUser();

    bool isOpen() const { return display_ != nullptr; }
    void tap() const;
    // Whether this client's own grab of the chord is refused.
    bool isTakenElsewhere() const;

private:
    std::unique_ptr<_XDisplay, int (*)(_XDisplay*)> display_;
};

// The library's newest record once it holds more than `before` records.
std::optional<LibraryTake> waitForNewRecord(std::size_t before);

// The test microphone of a sound server of the take's own: the program
// records from its default source, which hears what RealSpeechTake plays.
class PrivateTestMicrophone {
public:
    bool isRunning() const { return server_.isRunning(); }

private:
    PrivatePulseServer server_{PrivatePulseServer::Microphone::theSpeaker};
    ScopedEnvironmentVariable address_{"PULSE_SERVER", server_.serverAddress().toUtf8()};
    ScopedEnvironmentVariable sink_{"DANTREL_TEST_SINK",
                                    PrivatePulseServer::speakerName().toUtf8()};
};

} // namespace dantrel::test
