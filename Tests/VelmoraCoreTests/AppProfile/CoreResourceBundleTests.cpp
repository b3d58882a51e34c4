#include "Support/LogCapture.h"
#include "VelmoraCore/AppProfile/CoreResourceBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class CoreResourceBundleTest : public testing::Test {
protected:
    QTemporaryDir root_;

    QString folder(const QString& name) const {
        const QString path = root_.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    QString bundleIn(const QString& name) const {
        const QString path = QDir(folder(name)).filePath(CoreResourceBundle::bundleName);
        QDir().mkpath(path);
        return path;
    }
};

TEST_F(CoreResourceBundleTest, FirstCandidateHoldingTheBundleWins) {
    const QString installed = folder(QStringLiteral("share/dantrel"));
    const QString beside = QFileInfo(bundleIn(QStringLiteral("bin"))).absolutePath();
    // A plain file with the bundle's name is not a bundle.
    const QString decoy = folder(QStringLiteral("decoy"));
    QFile file(QDir(decoy).filePath(CoreResourceBundle::bundleName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const auto found = CoreResourceBundle::locate(
        {QString(), root_.filePath(QStringLiteral("missing")), installed, decoy, beside});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path(), QDir(beside).filePath(CoreResourceBundle::bundleName));

    const QString preferred = QFileInfo(bundleIn(QStringLiteral("share/dantrel"))).absolutePath();
    EXPECT_EQ(CoreResourceBundle::locate({preferred, beside})->path(),
              QDir(preferred).filePath(CoreResourceBundle::bundleName));
}

TEST_F(CoreResourceBundleTest, MissingBundleIsReportedAsNotFound) {
    EXPECT_EQ(CoreResourceBundle::locate({folder(QStringLiteral("bin")), QString()}), std::nullopt);
    EXPECT_EQ(CoreResourceBundle::locate({}), std::nullopt);
}

TEST_F(CoreResourceBundleTest, ResourcesAreFoundByNameAndExtension) {
    const QString bundlePath = bundleIn(QStringLiteral("bin"));
    QFile script(QDir(bundlePath).filePath(QStringLiteral("faster_whisper_batch.py")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.close();
    const auto bundle = CoreResourceBundle::locate({QFileInfo(bundlePath).absolutePath()});
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->pathForResource(QStringLiteral("faster_whisper_batch"), QStringLiteral("py")),
              script.fileName());
    EXPECT_EQ(bundle->pathForResource(QStringLiteral("faster_whisper_batch"), QStringLiteral("sh")),
              std::nullopt);
    EXPECT_EQ(bundle->pathForResource(QStringLiteral("missing"), QStringLiteral("py")),
              std::nullopt);
}

TEST(CoreResourceBundleModuleTest, IsLookedUpOnceAndNeverStopsTheProgram) {
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QStringList candidates = CoreResourceBundle::defaultCandidateDirectories();
    EXPECT_EQ(candidates,
              QStringList({QDir::cleanPath(programFolder + "/../share/dantrel"), programFolder}));

    dantrel::test::LogCapture log(QStringLiteral("com.dantrel.CoreResources"));
    const std::optional<CoreResourceBundle>& first = CoreResourceBundle::module();
    const std::optional<CoreResourceBundle>& second = CoreResourceBundle::module();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first, CoreResourceBundle::locate(candidates));
    if (!first) {
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_EQ(log.messages().front().second, CoreResourceBundle::notFoundMessage);
    }
}

} // namespace
} // namespace velmora
