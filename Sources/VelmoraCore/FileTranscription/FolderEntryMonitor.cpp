/*
 * Turns inotify events on one folder into calls of a callback from the Qt event loop. open creates
 * the descriptor and its watch, the constructor ties them to a socket notifier, and readEvents
 * empties the queue when the notifier fires. The monitor owns the descriptor from construction
 * until its destructor closes it.
 */
#include "FolderEntryMonitor.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace velmora {

namespace {

constexpr uint32_t entryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

} // namespace

std::unique_ptr<FolderEntryMonitor> FolderEntryMonitor::open(const std::filesystem::path& path,
                                                             std::function<void()> entriesChanged,
                                                             std::error_code& error) {
    const int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) {
        error = std::error_code(errno, std::generic_category());
        return nullptr;
    }
    if (inotify_add_watch(descriptor, path.c_str(), entryEvents) < 0) {
        // errno is read before close, which may overwrite it.
        error = std::error_code(errno, std::generic_category());
        ::close(descriptor);
        return nullptr;
    }
    error.clear();
    return std::unique_ptr<FolderEntryMonitor>(
        new FolderEntryMonitor(descriptor, std::move(entriesChanged)));
}

FolderEntryMonitor::FolderEntryMonitor(int descriptor, std::function<void()> entriesChanged)
    : descriptor_(descriptor)
    , entriesChanged_(std::move(entriesChanged))
    , notifier_(std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read)) {
    activation_ =
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
}

FolderEntryMonitor::~FolderEntryMonitor() {
    // The notifier is switched off before the descriptor is closed, so Qt does not watch a number
    // the system may already have reused.
    notifier_->setEnabled(false);
    QObject::disconnect(activation_);
    ::close(descriptor_);
}

void FolderEntryMonitor::readEvents() {
    alignas(inotify_event) std::array<char, 16 * 1024> buffer{};
    bool changed = false;
    for (;;) {
        const ssize_t length = ::read(descriptor_, buffer.data(), buffer.size());
        // The descriptor is non-blocking, so an emptied queue gives -1 and ends the loop instead
        // of stalling the event loop.
        if (length <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
            // An overflowed queue lost events: report, so the folder is read again.
            changed = changed || (event->mask & (entryEvents | IN_Q_OVERFLOW)) != 0;
            // Records vary in size: a 16-byte header with len 32 puts the next one 48 bytes on.
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    if (changed) {
        // The report may end this monitor, so nothing of it is touched after.
        const std::function<void()> report = entriesChanged_;
        report();
    }
}

} // namespace velmora
