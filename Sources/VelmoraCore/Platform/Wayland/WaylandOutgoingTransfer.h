#pragma once

#include "VelmoraCore/Support/Process/FileDescriptor.h"

#include <QByteArray>

#include <memory>

class QSocketNotifier;

namespace velmora {

// Hands one form of the program's selection to a reader: writes data into
// the pipe the reader sent (through the compositor) without blocking, the
// rest from the event loop as the reader takes it in, and closes the pipe
// once all is written or the reader has gone. A reader that closed its end
// early costs no SIGPIPE. Main thread only.
class WaylandOutgoingTransfer {
public:
    // Takes over pipe and writes what fits at once.
    WaylandOutgoingTransfer(FileDescriptor pipe, QByteArray data);
    ~WaylandOutgoingTransfer();
    WaylandOutgoingTransfer(const WaylandOutgoingTransfer&) = delete;
    WaylandOutgoingTransfer& operator=(const WaylandOutgoingTransfer&) = delete;

    // All written, or the reader gone; the pipe is closed.
    bool isFinished() const { return !pipe_.isOpen(); }

private:
    void writeMore();

    FileDescriptor pipe_;
    const QByteArray data_;
    qsizetype written_ = 0;
    std::unique_ptr<QSocketNotifier> writable_;
};

} // namespace velmora
