#include "VelmoraCore/AppProfile/AppInstallContext.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

const QString home = QStringLiteral("/home/ada");

AppInstallContext contextAt(const QString& path,
                            std::optional<CodeSignatureStability> stability = std::nullopt) {
    return AppInstallContext(path, home, stability);
}

TEST(AppInstallContextTests, EveryLocationCountsAsAStableInstall) {
    // Nothing on Linux depends on where the program runs from: a build
    // folder, a temporary folder and an install prefix read the same.
    const QString paths[] = {
        "/usr/bin/dantrel",
        "/usr/local/bin/dantrel",
        "/opt/dantrel/bin/dantrel",
        "/home/ada/.local/bin/dantrel",
        "/home/ada/src/dantrel/build/dantrel",
        "/tmp/dantrel-test/dantrel",
        "/usr/bin/../../home/ada/build/dantrel",
        "/Volumes/Dantrel/Dantrel.app",
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const AppInstallContext context = contextAt(path);
        EXPECT_TRUE(context.isStableApplicationsInstall());
        EXPECT_FALSE(context.shouldWarnAboutPermissionResets());
        EXPECT_FALSE(context.shouldPromptToMoveToApplications());
        EXPECT_EQ(context.permissionStabilityTitle(),
                  "Permissions stay with Dantrel wherever it runs from");
        EXPECT_EQ(context.permissionStabilityFooter(), std::nullopt);
        EXPECT_EQ(context.manualPermissionSetupMessage(), AppInstallContext::stableInstallDetail);
    }
}

TEST(AppInstallContextTests, AnAdHocSignedApplicationsCopyIsStableButStillWarns) {
    const AppInstallContext context =
        contextAt("/Applications/Dantrel.app", CodeSignatureStability::adHoc());
    EXPECT_TRUE(context.isStableApplicationsInstall());
    EXPECT_FALSE(context.hasStableCodeSignature());
    EXPECT_TRUE(context.shouldWarnAboutPermissionResets());
    EXPECT_FALSE(context.shouldPromptToMoveToApplications());
    EXPECT_EQ(context.permissionStabilityTitle(), "Running an ad hoc signed build");
}

TEST(AppInstallContextTests, SignatureKindsDecideStabilityOfAnInstalledCopy) {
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
    EXPECT_NE(CodeSignatureStability::certificateBacked(QStringLiteral("A")),
              CodeSignatureStability::certificateBacked(QStringLiteral("B")));
    EXPECT_NE(CodeSignatureStability::adHoc(), CodeSignatureStability::unknown());
    EXPECT_NE(contextAt("/usr/bin/dantrel", CodeSignatureStability::adHoc()),
              contextAt("/usr/bin/dantrel", CodeSignatureStability::unknown()));
}

TEST(AppInstallContextTests, PreferredPathIsTheRunningCopyWhereverItIs) {
    EXPECT_EQ(contextAt("/usr/local/bin/./dantrel").preferredPermissionBundlePath(),
              "/usr/local/bin/dantrel");
    EXPECT_EQ(contextAt("/home/ada/build//dantrel").preferredPermissionBundlePath(),
              "/home/ada/build/dantrel");
}

TEST(AppInstallContextTests, TextsFollowTheSignature) {
    struct Case {
        AppInstallContext context;
        QString title;
        std::optional<QString> footer;
        QString manualMessage;
    };
    const QString signingFooter =
        "The X display and the sound server grant access to every program in your session, "
        "wherever it runs from and however it is signed.";
    const Case cases[] = {
        {contextAt("/usr/bin/dantrel", CodeSignatureStability::adHoc()),
         "Running an ad hoc signed build", signingFooter,
         "This copy is ad hoc signed. Linux ties no permission to a signature, so nothing needs "
         "to be granted again after a rebuild."},
        {contextAt("/usr/bin/dantrel", CodeSignatureStability::unsignedCode()),
         "Running an unsigned build", signingFooter,
         "This copy is not signed. Linux ties no permission to a signature, so nothing needs to "
         "be granted again after a rebuild."},
        {contextAt("/home/ada/build/dantrel"),
         "Permissions stay with Dantrel wherever it runs from", std::nullopt,
         AppInstallContext::stableInstallDetail},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.title.toStdString());
        EXPECT_EQ(testCase.context.permissionStabilityTitle(), testCase.title);
        EXPECT_FALSE(testCase.context.permissionStabilityDetail().isEmpty());
        EXPECT_EQ(testCase.context.permissionStabilityFooter(), testCase.footer);
        EXPECT_EQ(testCase.context.manualPermissionSetupMessage(), testCase.manualMessage);
    }
}

TEST(AppInstallContextTests, StandardisingExpandsTheHomeFolderAndResolvesDots) {
    EXPECT_EQ(AppInstallContext::standardizedPath("~/bin/dantrel"),
              QDir::homePath() + "/bin/dantrel");
    EXPECT_EQ(AppInstallContext::standardizedPath("/usr//bin/./x/../dantrel"), "/usr/bin/dantrel");
    EXPECT_EQ(AppInstallContext::standardizedPath("/opt/dantrel/"), "/opt/dantrel");
    EXPECT_EQ(AppInstallContext::standardizedPath("/../opt/../../dantrel"), "/dantrel");
    EXPECT_EQ(AppInstallContext::standardizedPath("/a/../.."), "/");
    EXPECT_EQ(AppInstallContext::standardizedPath("/..dantrel"), "/..dantrel");
}

} // namespace
} // namespace velmora
