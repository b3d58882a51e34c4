/*
 * Lets a test make chosen file operations fail for chosen paths while the others reach the real
 * file system. Each override asks its rule first and then calls the base class, so an injected
 * failure leaves the disk unchanged.
 */
#pragma once

#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <cerrno>
#include <filesystem>
#include <functional>

namespace velmora::test {

// The real file system, except that chosen operations fail: each failing
// operation is asked whether to throw for the path it was given.
class FaultyFileOperations final : public FileOperations {
public:
    using Rule = std::function<bool(const std::filesystem::path&)>;

    // A rule left empty never fails anything, so a test sets only those it needs.
    Rule failCreateDirectory;
    Rule failRemove;
    Rule failCopy;
    Rule failMove;
    // Listing these folders fails (no entries are returned).
    Rule failList;
    // Listed entries that report neither a creation nor a modification date.
    Rule dropDates;

    void createDirectory(const std::filesystem::path& path) const override {
        failIf(failCreateDirectory, path);
        FileOperations::createDirectory(path);
    }
    void removeItem(const std::filesystem::path& path) const override {
        failIf(failRemove, path);
        FileOperations::removeItem(path);
    }
    void copyItem(const std::filesystem::path& source,
                  const std::filesystem::path& destination) const override {
        // Copying and moving ask about the source; a rule that names the destination has no
        // effect.
        failIf(failCopy, source);
        FileOperations::copyItem(source, destination);
    }
    void moveItem(const std::filesystem::path& source,
                  const std::filesystem::path& destination) const override {
        failIf(failMove, source);
        FileOperations::moveItem(source, destination);
    }

    std::optional<QList<DirectoryEntry>>
    contentsOfDirectory(const std::filesystem::path& folder) const override {
        // A failed listing is reported by an empty optional, not by an exception as in the
        // operations above.
        if (failList && failList(folder)) {
            return std::nullopt;
        }
        std::optional<QList<DirectoryEntry>> entries = FileOperations::contentsOfDirectory(folder);
        if (!entries || !dropDates) {
            return entries;
        }
        // The entries stay in the list and lose only their dates.
        for (DirectoryEntry& entry : *entries) {
            if (dropDates(entry.path)) {
                entry.creationDate.reset();
                entry.modificationTime.reset();
            }
        }
        return entries;
    }

    // Compares the last path component alone, so the same name matches in any folder. The rule
    // keeps the pointer and not a copy, so the characters must outlive it, as a string literal
    // does.
    static Rule named(const char* fileName) {
        return [fileName](const std::filesystem::path& path) {
            return path.filename() == fileName;
        };
    }

private:
    // The rule is tested before the call because calling an empty std::function throws
    // std::bad_function_call.
    static void failIf(const Rule& rule, const std::filesystem::path& path) {
        if (rule && rule(path)) {
            throw PlatformError(QStringLiteral("POSIX"), EACCES,
                                QStringLiteral("Injected failure for “%1”")
                                    .arg(QString::fromStdString(path.filename().string())));
        }
    }
};

} // namespace velmora::test
