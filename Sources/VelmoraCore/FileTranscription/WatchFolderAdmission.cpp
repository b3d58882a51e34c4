#include "WatchFolderAdmission.h"

#include "VelmoraCore/Audio/Files/AudioFileConverter.h"
#include "VelmoraCore/Support/ReferenceDateSupport.h"

#include <algorithm>
#include <variant>

namespace velmora {

namespace {

using FileTime = WatchFolderAdmission::FileTime;

// Not admitted, and no later scan would admit the entry as it is.
struct Rejected {};
// Not admitted yet: admitted from this time on, unless it changes again.
struct Settling {
    FileTime settledTime;
};
using Outcome = std::variant<Rejected, Settling, WatchFolderQueuedFile>;

Outcome outcome(const FileOperations::DirectoryEntry& entry, FileTime now) {
    if (!WatchFolderAdmission::hasAcceptedExtension(entry.path) || !entry.attributesReadable ||
        !entry.isRegularFile) {
        return Rejected{};
    }
    if (entry.modificationTime &&
        now - *entry.modificationTime < WatchFolderAdmission::settlingInterval) {
        return Settling{*entry.modificationTime + WatchFolderAdmission::settlingInterval};
    }
    const double modificationDate =
        entry.modificationTime
            ? ReferenceDateSupport::secondsSinceReferenceDate(*entry.modificationTime)
            : WatchFolderQueuedFile::distantPast;
    return WatchFolderQueuedFile::make(QString::fromStdString(entry.path.string()),
                                       entry.fileSize.value_or(0), modificationDate);
}

bool precedesInQueue(const WatchFolderQueuedFile& a, const WatchFolderQueuedFile& b) {
    if (a.modificationDate != b.modificationDate) {
        return a.modificationDate < b.modificationDate;
    }
    return a.path < b.path;
}

} // namespace

WatchFolderAdmission
WatchFolderAdmission::admit(const QList<FileOperations::DirectoryEntry>& entries, FileTime now) {
    WatchFolderAdmission admission;
    admission.candidates.reserve(entries.size());
    for (const FileOperations::DirectoryEntry& entry : entries) {
        if (entry.isHidden) {
            continue;
        }
        const Outcome result = outcome(entry, now);
        if (const auto* file = std::get_if<WatchFolderQueuedFile>(&result)) {
            admission.candidates.append(*file);
        } else if (const auto* settling = std::get_if<Settling>(&result)) {
            admission.nextSettledTime = std::min(
                admission.nextSettledTime.value_or(settling->settledTime), settling->settledTime);
        }
    }
    std::stable_sort(admission.candidates.begin(), admission.candidates.end(), precedesInQueue);
    return admission;
}

std::optional<WatchFolderQueuedFile>
WatchFolderAdmission::queuedFile(const FileOperations::DirectoryEntry& entry, FileTime now) {
    Outcome result = outcome(entry, now);
    if (auto* file = std::get_if<WatchFolderQueuedFile>(&result)) {
        return std::move(*file);
    }
    return std::nullopt;
}

bool WatchFolderAdmission::hasAcceptedExtension(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    if (extension.size() < 2) {
        return false;
    }
    return AudioFileConverter::supportedExtensions().contains(
        QString::fromStdString(extension.substr(1)).toLower());
}

QSet<QString> WatchFolderAdmission::candidatePaths() const {
    QSet<QString> paths;
    paths.reserve(candidates.size());
    for (const WatchFolderQueuedFile& file : candidates) {
        paths.insert(file.path);
    }
    return paths;
}

} // namespace velmora
