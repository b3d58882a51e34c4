/*
 * Runs the one-time import of a legacy property list into the JSON settings store, using files in
 * two temporary folders. A test places a legacy file under home_, opens a store in configuration_,
 * passes both to configure and then reads the result back. It reads either through a store, which
 * also answers from its suites, or through storedKeys, which sees just the keys in the store's own
 * file. The flag that configure writes makes later runs skip the import, so a legacy file must be
 * in place before the first call.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/Preferences/SharedDefaultsBootstrap.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

const QString flagKey = SharedDefaultsBootstrap::migrationFlagKey;

class SharedDefaultsBootstrapTest : public testing::Test {
protected:
    QTemporaryDir home_;
    QTemporaryDir configuration_;
    dantrel::test::LogCapture log_{QStringLiteral("com.dantrel.SharedDefaultsBootstrap")};

    QString storePath() const {
        return configuration_.filePath(QStringLiteral("com.dantrel.direct.json"));
    }
    // Each call builds a new store on the same path, so a second one shows what reached the disk,
    // not what the first held in memory.
    std::unique_ptr<UserDefaultsStore> openStore() const {
        return std::make_unique<UserDefaultsStore>(storePath());
    }

    void placeLegacyFile(const QString& fixtureName) const {
        const QString target =
            home_.filePath(SharedDefaultsBootstrap::legacyPreferencesRelativePath);
        // Neither QFile::copy nor QFile::open creates missing folders, so the parents have to
        // exist first.
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy refuses to overwrite, so a file left at the target would make the copy fail.
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(QStringLiteral(DANTREL_FIXTURES_DIR "/Preferences/") + fixtureName,
                                target));
    }

    void placeLegacyContents(const QByteArray& contents) const {
        const QString target =
            home_.filePath(SharedDefaultsBootstrap::legacyPreferencesRelativePath);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile file(target);
        // WriteOnly truncates, so a short case leaves no tail of a longer one written before it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    // Reads the file directly, past the store, so values that come from a suite don't show up. A
    // missing file gives an empty list, just as an object without keys does.
    QStringList storedKeys() const {
        QFile file(storePath());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QJsonDocument::fromJson(file.readAll()).object().keys();
    }
};

TEST_F(SharedDefaultsBootstrapTest, WithoutLegacyFileOnlyTheFlagIsWrittenAndTheImportRunsOnce) {
    {
        const auto store = openStore();
        SharedDefaultsBootstrap::configure(*store, home_.path());
        EXPECT_EQ(store->suiteNames(),
                  QStringList({QStringLiteral("com.velmora"), QStringLiteral("Velmora")}));
    }
    EXPECT_EQ(storedKeys(), QStringList{flagKey});

    // A file that appears later is never looked at.
    placeLegacyFile(QStringLiteral("com.velmora.plist"));
    const auto store = openStore();
    // The flag from the first run is already stored, so the legacy file that now exists must not
    // bring in showDockIcon.
    SharedDefaultsBootstrap::configure(*store, home_.path());
    EXPECT_FALSE(store->object(QStringLiteral("showDockIcon")).isValid());
    EXPECT_TRUE(log_.messages().isEmpty());
}

TEST_F(SharedDefaultsBootstrapTest, ImportCopiesOnlyMissingKeysAndCountsEveryEntry) {
    placeLegacyFile(QStringLiteral("com.velmora.plist"));
    {
        const auto store = openStore();
        // Stored before the import, so the legacy file must not replace "fr".
        store->setString(QStringLiteral("selectedLanguage"), QStringLiteral("fr"));
        SharedDefaultsBootstrap::configure(*store, home_.path());
    }
    const auto reopened = openStore();
    EXPECT_EQ(reopened->object(QStringLiteral("showDockIcon")), QVariant(true));
    EXPECT_EQ(reopened->string(QStringLiteral("selectedLanguage")), QStringLiteral("fr"));
    EXPECT_TRUE(reopened->boolean(flagKey));
    ASSERT_EQ(log_.messages().size(), 1);
    EXPECT_EQ(log_.messages().front(),
              std::make_pair(QtInfoMsg, QStringLiteral("Imported 2 legacy Velmora preference(s) "
                                                       "into com.dantrel.direct")));
}

TEST_F(SharedDefaultsBootstrapTest, ImportedValuesKeepTheirKinds) {
    placeLegacyFile(QStringLiteral("AllKinds.plist"));
    // The temporary store lives until the end of this statement, so it is gone before the file is
    // opened again.
    SharedDefaultsBootstrap::configure(*openStore(), home_.path());
    const auto reopened = openStore();
    EXPECT_EQ(reopened->object(QStringLiteral("hotkeyKeyCode")), QVariant(qint64(49)));
    EXPECT_EQ(reopened->object(QStringLiteral("silenceThreshold")), QVariant(0.025));
    EXPECT_EQ(reopened->object(QStringLiteral("showMenuBarIcon")), QVariant(false));
    // data() gives nothing for a value stored as text, so a match also shows that the bytes were
    // kept as bytes.
    EXPECT_EQ(reopened->data(QStringLiteral("selectedCloudModels")),
              QByteArray(R"({"OpenAI":"whisper-1"})"));
    EXPECT_EQ(reopened->object(QStringLiteral("windowFrame")).typeId(), QMetaType::QVariantMap);
}

TEST_F(SharedDefaultsBootstrapTest, ValueHeldByALegacySuiteCountsAsPresent) {
    {
        // A suite is a file named after it in the store's own folder. It is written and closed
        // here before configure adds the suite by name.
        UserDefaultsStore suite(configuration_.filePath(QStringLiteral("com.velmora.json")));
        suite.setString(QStringLiteral("selectedLanguage"), QStringLiteral("it"));
    }
    placeLegacyFile(QStringLiteral("com.velmora.plist"));
    const auto store = openStore();
    SharedDefaultsBootstrap::configure(*store, home_.path());
    EXPECT_EQ(store->string(QStringLiteral("selectedLanguage")), QStringLiteral("it"));
    // The store answers "it" from the suite while its own file lacks the key: the import took the
    // suite's value as present and copied nothing over it. The showDockIcon check below shows that
    // the import did run.
    EXPECT_FALSE(storedKeys().contains(QStringLiteral("selectedLanguage")));
    EXPECT_TRUE(storedKeys().contains(QStringLiteral("showDockIcon")));
}

TEST_F(SharedDefaultsBootstrapTest, EmptyOrUnreadableLegacyFilesCopyNothingButSetTheFlag) {
    // An empty dictionary, a root that is not a dictionary, and a binary header with almost
    // nothing behind it. The length 10 is given because the bytes contain a zero, where a C string
    // would end after 8.
    const QByteArray cases[] = {
        R"(<?xml version="1.0"?><plist version="1.0"><dict/></plist>)",
        R"(<?xml version="1.0"?><plist version="1.0"><array/></plist>)",
        QByteArray("bplist00\x00\x01", 10),
        // Nested far past what the reader takes: refused, not followed down.
        R"(<?xml version="1.0"?><plist version="1.0"><dict><key>a</key>)" +
            QByteArray("<array>").repeated(50'000),
    };
    for (const QByteArray& contents : cases) {
        // Removes the flag of the previous case along with the file; with it still there,
        // configure would skip the import and the case would test nothing.
        QFile::remove(storePath());
        placeLegacyContents(contents);
        const auto store = openStore();
        SharedDefaultsBootstrap::configure(*store, home_.path());
        // The flag is set even when nothing could be read, so a broken legacy file is not tried
        // again at the next start.
        EXPECT_EQ(storedKeys(), QStringList{flagKey}) << contents.toStdString();
    }
    EXPECT_TRUE(log_.messages().isEmpty());
}

TEST_F(SharedDefaultsBootstrapTest, ApplicationStartFindsNoLegacyFileOnLinux) {
    const auto store = openStore();
    // Called without a home folder, so configure chooses the place to look. The outcome must match
    // that of a missing legacy file: the flag alone and no log message.
    SharedDefaultsBootstrap::configure(*store);
    EXPECT_EQ(storedKeys(), QStringList{flagKey});
    EXPECT_TRUE(log_.messages().isEmpty());
}

} // namespace
} // namespace velmora
