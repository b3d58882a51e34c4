/*
 * Checks how a launch settles whether it is the instance or hands over to one that runs already.
 * The display's name becomes part of a file name, and a location's folder and that name together
 * give the socket path. A claim on a location yields either a guard, which holds the lock for as
 * long as it exists, or the outcome of forwarding the links. The claims use a new temporary
 * folder, so a program running on the same machine cannot hold their lock.
 */
#include "Support/ScopedEnvironmentVariable.h"
#include "Velmora/App/SingleInstanceGuard.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;

TEST(SingleInstanceGuardTest, LinkArgumentsSkipOptionsAndTheValuesOfToolkitOptions) {
    struct Case {
        std::vector<const char*> argv;
        std::vector<std::string> links;
    };
    // "-platform" and "--display" take the next argument as their value, so "offscreen" and ":5"
    // are no links. "--style=fusion" carries its value and "-reverse" has none, so "foo:bar" after
    // them is kept.
    const Case cases[] = {
        {{"dantrel"}, {}},
        {{"dantrel", "velmora://record", "dantrel://auth?x=1"},
         {"velmora://record", "dantrel://auth?x=1"}},
        {{"dantrel", "-platform", "offscreen", "velmora://stop"}, {"velmora://stop"}},
        {{"dantrel", "--style=fusion", "-reverse", "foo:bar"}, {"foo:bar"}},
        {{"dantrel", "--display", ":5", "plain"}, {"plain"}},
    };
    // The vector has no null entry after its last argument, so the count alone bounds the scan.
    for (const Case& c : cases) {
        EXPECT_EQ(
            SingleInstanceGuard::linkArguments(static_cast<int>(c.argv.size()), c.argv.data()),
            c.links)
            << c.argv.size();
    }
}

TEST(SingleInstanceGuardTest, EachDisplayHasAnInstanceOfItsOwn) {
    EXPECT_EQ(SingleInstanceGuard::Location::nameForDisplay(""), "dantrel-instance");
    EXPECT_EQ(SingleInstanceGuard::Location::nameForDisplay(":0"), "dantrel-instance-_0");
    // The screen after the dot is dropped: ":0" and ":0.1" are one display and share one instance.
    EXPECT_EQ(SingleInstanceGuard::Location::nameForDisplay(":0.1"), "dantrel-instance-_0");
    EXPECT_EQ(SingleInstanceGuard::Location::nameForDisplay("host.lan:10.0"),
              "dantrel-instance-host.lan_10");
    // Slashes are replaced, so the name stays a single path component inside the folder.
    EXPECT_EQ(SingleInstanceGuard::Location::nameForDisplay("../../x:1"),
              "dantrel-instance-.._.._x_1");
}

// Both claims are made in this one process, so the lock must conflict even there, which POSIX
// record locks would not do.
TEST(SingleInstanceGuardTest, TheFirstClaimHoldsTheLockAndALaterOneGivesUpWhenNobodyAnswers) {
    QTemporaryDir folder;
    const SingleInstanceGuard::Location location{folder.path().toStdString()};
    SingleInstanceGuard::Claim first = SingleInstanceGuard::claim(location, {});
    ASSERT_TRUE(first.guard.has_value());
    EXPECT_FALSE(first.forwarded.has_value());

    // The holder has not started listening: the other launch waits for it,
    // then reports failure.
    const SingleInstanceGuard::Claim second =
        SingleInstanceGuard::claim(location, {"velmora://stop"}, 100ms);
    EXPECT_FALSE(second.guard.has_value());
    ASSERT_TRUE(second.forwarded.has_value());
    EXPECT_NE(second.forwarded->exitCode, 0);
    EXPECT_FALSE(second.forwarded->message.empty());

    // Once the holder ends, the lock is free again.
    first.guard.reset();
    EXPECT_TRUE(SingleInstanceGuard::claim(location, {}).guard.has_value());
}

TEST(SingleInstanceGuardTest, WithoutARuntimeFolderAPrivateOneUnderTheTemporaryFolderIsUsed) {
    QTemporaryDir temporary;
    const dantrel::test::ScopedEnvironmentVariable tmp("TMPDIR", temporary.path().toUtf8());
    const dantrel::test::ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", std::nullopt);
    const dantrel::test::ScopedEnvironmentVariable display("DISPLAY", QByteArrayLiteral(":7"));
    const std::filesystem::path expected = std::filesystem::path(temporary.path().toStdString()) /
                                           ("dantrel-runtime-" + std::to_string(::getuid()));
    // A folder left too open is closed to others before use.
    ASSERT_EQ(::mkdir(expected.c_str(), 0755), 0);
    ::chmod(expected.c_str(), 0755);

    const auto location = SingleInstanceGuard::Location::standard();
    ASSERT_TRUE(location.has_value());
    EXPECT_EQ(location->folder, expected);
    EXPECT_EQ(location->socketPath(), expected / "dantrel-instance-_7.socket");
    struct stat status {};
    ASSERT_EQ(::stat(expected.c_str(), &status), 0);
    // The mask leaves out the file type bits that st_mode also holds.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

} // namespace
} // namespace velmora
