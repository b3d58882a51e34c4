/*
 * Checks how a stored folder path, or the default when the stored one is missing or blank, is
 * turned into one standard absolute form. The table covers trimming, the tilde, and dot,
 * double-dot and empty components.
 */
#include "VelmoraCore/FileTranscription/WatchFolderPathResolver.h"

#include <QDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmora {
namespace {

TEST(WatchFolderPathResolverTests, ResolvesTheStoredOrTheDefaultPathInStandardForm) {
    const QString home = QDir::homePath();
    struct Case {
        std::string name;
        std::optional<QString> stored;
        QString defaultPath;
        QString expected;
    };
    // The default goes through the same steps as a stored path, so its tilde and doubled slashes
    // are resolved too. /in/box/../tray/.. goes from /in/box back to /in, on to /in/tray and back
    // to /in.
    const QList<Case> cases{
        {"no stored path", std::nullopt, "/data/WatchFolder/", "/data/WatchFolder"},
        {"blanks and line breaks", " \n\t \r\n", "/data//WatchFolder", "/data/WatchFolder"},
        {"an empty stored path", "", "/data/WatchFolder", "/data/WatchFolder"},
        {"surrounding blanks are trimmed", "  /in/box \n", "/data", "/in/box"},
        {"a tilde names the home folder", "~/Inbox/", "/data", home + "/Inbox"},
        {"the tilde alone", "~", "/data", home},
        {"dot and empty components", "/in/./box//audio/", "/data", "/in/box/audio"},
        {"double dots resolve", "/in/box/../tray/..", "/data", "/in"},
        {"double dots stop at the root", "/../../in", "/data", "/in"},
        {"a default with a tilde", std::nullopt, "~/Watch", home + "/Watch"},
        {"inner blanks stay", " /in/my box ", "/data", "/in/my box"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(WatchFolderPathResolver::resolvedPath(testCase.stored, testCase.defaultPath),
                  testCase.expected);
    }
}

} // namespace
} // namespace velmora
