#pragma once

#include <QMetaObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

class QSocketNotifier;

namespace velmora {

// Tells the main thread when entries of one folder are created, deleted or
// renamed, moved in or out (not when a file's content or attributes change,
// nor when the folder itself is moved or deleted). Events come from inotify
// through the event loop; a burst read at once is reported once. Nothing is
// polled. Destroying the monitor stops the reports and closes its
// descriptor. Main thread only.
class FolderEntryMonitor {
public:
    // Watches the item at path, which may also be a file (it then reports
    // nothing). None, with the reason in error, when it cannot be watched.
    static std::unique_ptr<FolderEntryMonitor> open(const std::filesystem::path& path,
                                                    std::function<void()> entriesChanged,
                                                    std::error_code& error);
    ~FolderEntryMonitor();
    FolderEntryMonitor(const FolderEntryMonitor&) = delete;
    FolderEntryMonitor& operator=(const FolderEntryMonitor&) = delete;

private:
    FolderEntryMonitor(int descriptor, std::function<void()> entriesChanged);
    void readEvents();

    const int descriptor_;
    const std::function<void()> entriesChanged_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QMetaObject::Connection activation_;
};

} // namespace velmora
