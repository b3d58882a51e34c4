#pragma once

#include "VelmoraCore/Contracts/Insertion/FocusedElementContent.h"

#include <QDBusConnection>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <memory>
#include <optional>

namespace velmora {

class AtSpiBus;

// Finds the focused element of one application through AT-SPI, the desktop's
// accessibility interface, and reads its text and selection. The application
// must have registered with the accessibility bus (GTK programs do; Qt
// programs when accessibility is switched on); otherwise there is nothing to
// read. The accessibility bus is never started from here.
//
// Every read, the search for the focused element included, ends within the
// time limit: an application that is hung or slow yields none. Password
// fields yield an element without text. Blocking; used from one thread.
class AtSpiFocusedElementReader {
public:
    static constexpr std::chrono::milliseconds defaultTimeLimit{300};
    // The search for the focused element looks at no more elements than this.
    static constexpr int maximumVisitedElements = 1000;

    // sessionBus: where the accessibility bus is looked up; the process's
    // session bus when none, connected at the first read.
    explicit AtSpiFocusedElementReader(std::chrono::milliseconds timeLimit = defaultTimeLimit,
                                       std::optional<QDBusConnection> sessionBus = std::nullopt);
    ~AtSpiFocusedElementReader();
    AtSpiFocusedElementReader(const AtSpiFocusedElementReader&) = delete;
    AtSpiFocusedElementReader& operator=(const AtSpiFocusedElementReader&) = delete;

    // The focused element of the application running as this process.
    std::optional<FocusedElementContent> read(qint32 processIdentifier);

private:
    const std::optional<QDBusConnection> sessionBus_;
    const std::chrono::milliseconds timeLimit_;
    // The connection to the accessibility bus, kept between reads.
    std::unique_ptr<AtSpiBus> bus_;
};

} // namespace velmora
