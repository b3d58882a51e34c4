/*
 * Checks how an install context judges a program's path and code signature, and which permission
 * texts follow from the two. The path is standardised first, and its folder then decides whether
 * the copy counts as installed. The signature is weighed separately, and a warning about
 * permission resets is due unless both are stable. Titles, footers and setup messages look at the
 * location first and at the signature only for an installed copy.
 */
#include "VelmoraCore/Configuration/AppProfile/AppInstallContext.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Passed in explicitly, so the cases under /home/ada give the same answer whichever account runs
// the tests.
const QString home = QStringLiteral("/home/ada");

// Without a stability the context works out the signature kind itself, and for these made-up paths
// that is unknown, which counts as stable. A test that leaves it out therefore exercises the
// location alone.
AppInstallContext contextAt(const QString& path,
                            std::optional<CodeSignatureStability> stability = std::nullopt) {
    return AppInstallContext(path, home, stability);
}

struct LocationCase {
    QString path;
    bool stable;
    // True only for the mounted volume and the translocated path below; a plain build folder is
    // unstable too but draws no prompt.
    bool promptsMove;
};

// Install folders have to match by whole path components, not as string prefixes:
// /usrlocal/dantrel begins with /usr and /home/ada/Applications-old with /home/ada/Applications,
// yet neither counts. In /usr/bin/../../home/ada/build/dantrel the two .. steps remove bin and
// usr, which leaves /home/ada/build/dantrel, a build folder.
TEST(AppInstallContextTests, InstallLocationsCountAsStableAndBuildFoldersDoNot) {
    const LocationCase cases[] = {
        {"/Applications/Dantrel.app", true, false},
        {"/home/ada/Applications/Dantrel.app", true, false},
        {"/usr/bin/dantrel", true, false},
        {"/usr/local/bin/dantrel", true, false},
        {"/opt/dantrel/bin/dantrel", true, false},
        {"/home/ada/.local/bin/dantrel", true, false},
        {"/home/ada/src/dantrel/build/dantrel", false, false},
        {"/tmp/dantrel-test/dantrel", false, false},
        {"/usrlocal/dantrel", false, false},
        {"/home/ada/Applications-old/Dantrel.app", false, false},
        // Standardised before the check: a path that only passes through
        // an install location does not count.
        {"/usr/bin/../../home/ada/build/dantrel", false, false},
        {"/Volumes/Dantrel/Dantrel.app", false, true},
        {"/private/var/folders/x/AppTranslocation/1234/d/Dantrel.app", false, true},
    };
    for (const LocationCase& location : cases) {
        SCOPED_TRACE(location.path.toStdString());
        const AppInstallContext context = contextAt(location.path);
        EXPECT_EQ(context.isStableApplicationsInstall(), location.stable);
        // No signature kind is given, so it reads as unknown and stable, and the warning becomes
        // the exact opposite of the location's answer.
        EXPECT_EQ(context.shouldWarnAboutPermissionResets(), !location.stable);
        EXPECT_EQ(context.shouldPromptToMoveToApplications(), location.promptsMove);
    }
}

// An installed location does not make up for a weak signature: the copy stays a stable install,
// but the warning is still due. No move is suggested, since the copy is already where it belongs.
TEST(AppInstallContextTests, AnAdHocSignedApplicationsCopyIsStableButStillWarns) {
    const AppInstallContext context =
        contextAt("/Applications/Dantrel.app", CodeSignatureStability::adHoc());
    EXPECT_TRUE(context.isStableApplicationsInstall());
    EXPECT_FALSE(context.hasStableCodeSignature());
    EXPECT_TRUE(context.shouldWarnAboutPermissionResets());
    EXPECT_FALSE(context.shouldPromptToMoveToApplications());
    EXPECT_EQ(context.permissionStabilityTitle(), "Running from /Applications with ad hoc signing");
}

TEST(AppInstallContextTests, SignatureKindsDecideStabilityOfAnInstalledCopy) {
    // A certificate counts with or without a team identifier, and unknown counts as stable too.
    // Only a signature known to be ad hoc or absent makes an installed copy unstable.
    const std::pair<CodeSignatureStability, bool> cases[] = {
        {CodeSignatureStability::certificateBacked(QStringLiteral("TEAM1")), true},
        {CodeSignatureStability::certificateBacked(std::nullopt), true},
        {CodeSignatureStability::unknown(), true},
        {CodeSignatureStability::adHoc(), false},
        {CodeSignatureStability::unsignedCode(), false},
    };
    for (const auto& [stability, stable] : cases) {
        const AppInstallContext context = contextAt("/usr/bin/dantrel", stability);
        EXPECT_EQ(context.hasStableCodeSignature(), stable);
        // The path is an installed one in each case, so the signature alone decides the warning.
        EXPECT_EQ(context.shouldWarnAboutPermissionResets(), !stable);
    }
}

TEST(AppInstallContextTests, WithoutAStabilityOnlyTheRunningProgramIsInspected) {
    // Linux programs carry no signature: both read unknown, a stable answer.
    const AppInstallContext running(QCoreApplication::applicationFilePath(), QDir::homePath());
    EXPECT_EQ(running.codeSignatureStability, CodeSignatureStability::unknown());
    EXPECT_TRUE(running.hasStableCodeSignature());
    EXPECT_EQ(contextAt("/somewhere/else").codeSignatureStability,
              CodeSignatureStability::unknown());
    EXPECT_EQ(AppInstallContext::current().bundlePath, QCoreApplication::applicationFilePath());
}

TEST(AppInstallContextTests, TeamIdentifiersTakePartInEquality) {
    EXPECT_EQ(CodeSignatureStability::certificateBacked(QStringLiteral("A")),
              CodeSignatureStability::certificateBacked(QStringLiteral("A")));
    // Both are certificate-backed and differ only in the team, so comparing the kind alone would
    // wrongly call them equal.
    EXPECT_NE(CodeSignatureStability::certificateBacked(QStringLiteral("A")),
              CodeSignatureStability::certificateBacked(QStringLiteral("B")));
    EXPECT_NE(CodeSignatureStability::adHoc(), CodeSignatureStability::unknown());
    // Path and home are the same, which leaves the signature as the only thing that can tell the
    // contexts apart.
    EXPECT_NE(contextAt("/usr/bin/dantrel", CodeSignatureStability::adHoc()),
              contextAt("/usr/bin/dantrel", CodeSignatureStability::unknown()));
}

TEST(AppInstallContextTests, PreferredPathIsTheInstalledCopyUnlessThisOneIsInstalled) {
    // An installed copy prefers its own path in standardised form, so the ./ step is gone.
    EXPECT_EQ(contextAt("/usr/local/bin/./dantrel").preferredPermissionBundlePath(),
              "/usr/local/bin/dantrel");
    // A build folder is no lasting place to grant permissions to, so the answer falls back to
    // applicationsBundlePath, checked below to be the same /usr/bin/dantrel.
    EXPECT_EQ(contextAt("/home/ada/build/dantrel").preferredPermissionBundlePath(),
              "/usr/bin/dantrel");
    EXPECT_EQ(contextAt("/home/ada/build/dantrel").applicationsBundlePath, "/usr/bin/dantrel");
}

TEST(AppInstallContextTests, TextsFollowTheInstallSituationThenTheSignature) {
    struct Case {
        AppInstallContext context;
        QString title;
        std::optional<QString> footer;
        QString manualMessage;
    };
    const QString signingFooter =
        "Path stability is not enough here. Local installs also need a consistent Apple "
        "Development or Developer ID signature.";
    // The first case is both a development copy and ad hoc signed, and the development texts win.
    // The other three share an installed path, so their differences come from the signature; the
    // last leaves it out and gets the texts for a stable install.
    const Case cases[] = {
        {contextAt("/home/ada/build/dantrel", CodeSignatureStability::adHoc()),
         "Running from a development bundle",
         "Developer launches like these often need their permissions granted again.",
         "Developer bundles can confuse Linux privacy tracking. Use the installed /Applications "
         "copy for stable permission prompts."},
        {contextAt("/usr/bin/dantrel", CodeSignatureStability::adHoc()),
         "Running from /Applications with ad hoc signing", signingFooter,
         "This /Applications copy is ad hoc signed, so Linux may ask for permissions again after "
         "rebuilds. Sign local installs with Apple Development or Developer ID to keep "
         "permissions stable."},
        {contextAt("/usr/bin/dantrel", CodeSignatureStability::unsignedCode()),
         "Running from /Applications without stable signing", signingFooter,
         "This /Applications copy is not signed with a stable certificate, so Linux may ask for "
         "permissions again after rebuilds. Sign local installs with Apple Development or "
         "Developer ID to keep permissions stable."},
        {contextAt("/usr/bin/dantrel"), "Running from a stable Applications install",
         "If permissions still reset here, the install/update flow is replacing the app "
         "identity instead of updating it in place.",
         "This installed copy should appear automatically in Linux privacy panes when Dantrel "
         "asks for access."},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.title.toStdString());
        EXPECT_EQ(testCase.context.permissionStabilityTitle(), testCase.title);
        // The detail text is only required to be present; its wording may change without breaking
        // this test.
        EXPECT_FALSE(testCase.context.permissionStabilityDetail().isEmpty());
        EXPECT_EQ(testCase.context.permissionStabilityFooter(), testCase.footer);
        EXPECT_EQ(testCase.context.manualPermissionSetupMessage(), testCase.manualMessage);
    }
}

TEST(AppInstallContextTests, StandardisingExpandsTheHomeFolderAndResolvesDots) {
    // The function takes no home folder, so ~ stands for the real home of the account and not for
    // /home/ada.
    EXPECT_EQ(AppInstallContext::standardizedPath("~/bin/dantrel"),
              QDir::homePath() + "/bin/dantrel");
    // The empty component and the . are dropped, and x is cancelled by the .. after it.
    EXPECT_EQ(AppInstallContext::standardizedPath("/usr//bin/./x/../dantrel"), "/usr/bin/dantrel");
    EXPECT_EQ(AppInstallContext::standardizedPath("/opt/dantrel/"), "/opt/dantrel");
    // A .. at the root has nothing to remove and is ignored: the first is dropped, the second
    // removes opt, the third is dropped again, and /dantrel remains.
    EXPECT_EQ(AppInstallContext::standardizedPath("/../opt/../../dantrel"), "/dantrel");
    EXPECT_EQ(AppInstallContext::standardizedPath("/a/../.."), "/");
    // Only a component that is exactly .. steps upwards; a name that merely starts with two dots
    // is kept.
    EXPECT_EQ(AppInstallContext::standardizedPath("/..dantrel"), "/..dantrel");
}

} // namespace
} // namespace velmora
