/*
 * Follows a change detector as it compares the watched keys of a preferences store with the
 * snapshot it last took. Constructing the detector fixes the baseline, and each call to
 * changedKeys reports the differences and moves the baseline forward. Values are compared as text,
 * which decides what counts as a change when a value is missing or its type differs. Each test
 * works on a store in its own temporary folder, and the detector shares that store with the test
 * that modifies it.
 */
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/PreferencesChangeDetector.h"
#include "VelmoraCore/Preferences/SharedDefaultsBootstrap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

using Keys = AppPreferences::Keys;

class PreferencesChangeDetectorTest : public testing::Test {
protected:
    // Must be declared before store_, whose initializer asks it for a path. Members are destroyed
    // in reverse, so the fixture also lets go of its store before the folder is removed.
    QTemporaryDir folder_;
    std::shared_ptr<UserDefaultsStore> store_ = std::make_shared<UserDefaultsStore>(
        folder_.filePath(QStringLiteral("com.dantrel.direct.json")));
};

TEST_F(PreferencesChangeDetectorTest, WatchesTheThirteenApplicationSettingsInOrder) {
    // QStringList equality depends on order, so moving a key fails this as surely as dropping one.
    EXPECT_EQ(PreferencesChangeDetector::applicationWatchedKeys(),
              QStringList({"showMenuBarIcon", "showDockIcon", "showPillDuringRecording",
                           "recordingDisplayStyle", "hotkeyKeyCode", "hotkeyModifiers",
                           "commandModeKeyCode", "commandModeModifiers", "selectedBackend",
                           "transcriptionEnginePreference", "watchFolderEnabled", "watchFolderPath",
                           "hotkeyInteractionBehavior"}));
}

TEST_F(PreferencesChangeDetectorTest, ReportsExactlyTheWatchedKeysWhoseValueChanged) {
    store_->setInteger(Keys::hotkeyKeyCode, 49);
    // Stored as empty on purpose: a later step removes it and expects no report, because empty and
    // absent have the same snapshot text.
    store_->setString(Keys::watchFolderPath, QString());
    store_->setBoolean(Keys::showDockIcon, false);

    struct Step {
        const char* label;
        std::function<void(UserDefaultsStore&)> change;
        QSet<QString> expected;
    };
    // The steps build on one another and cannot be reordered freely. The key code, for example,
    // starts at 49, is rewritten as 49 without a report, changes to 36 with one, and finally
    // becomes the text "36", which again reports nothing.
    const Step steps[] = {
        {"same value written again",
         [](UserDefaultsStore& s) { s.setInteger(Keys::hotkeyKeyCode, 49); },
         {}},
        {"an unwatched key",
         [](UserDefaultsStore& s) { s.setString(Keys::selectedLanguage, QStringLiteral("de")); },
         {}},
        {"an empty text removed",
         [](UserDefaultsStore& s) { s.removeObject(Keys::watchFolderPath); },
         {}},
        {"absent to a folder",
         [](UserDefaultsStore& s) {
             s.setString(Keys::watchFolderPath, QStringLiteral("/home/ada/Inbox"));
         },
         {Keys::watchFolderPath}},
        {"a Boolean flipped and a key code changed",
         [](UserDefaultsStore& s) {
             s.setBoolean(Keys::showDockIcon, true);
             s.setInteger(Keys::hotkeyKeyCode, 36);
             s.setInteger(Keys::hotkeyModifiers, 524288);
         },
         {Keys::showDockIcon, Keys::hotkeyKeyCode, Keys::hotkeyModifiers}},
        {"a change made and undone between looks",
         [](UserDefaultsStore& s) {
             // The previous step left this true, so the value ends where the last look found it.
             s.setBoolean(Keys::showDockIcon, false);
             s.setBoolean(Keys::showDockIcon, true);
         },
         {}},
        {"a value removed",
         [](UserDefaultsStore& s) { s.removeObject(Keys::hotkeyModifiers); },
         {Keys::hotkeyModifiers}},
        {"same text, different kind",
         [](UserDefaultsStore& s) { s.setString(Keys::hotkeyKeyCode, QStringLiteral("36")); },
         {}},
    };

    // Created after the initial values are written, so they belong to the baseline and are not
    // reported by the first step.
    PreferencesChangeDetector detector(PreferencesChangeDetector::applicationWatchedKeys(), store_);
    for (const Step& step : steps) {
        step.change(*store_);
        EXPECT_EQ(detector.changedKeys(), step.expected) << step.label;
        // A second look with no write in between must be empty, which shows that the first call
        // advanced the baseline.
        EXPECT_TRUE(detector.changedKeys().isEmpty()) << step.label;
    }
}

TEST_F(PreferencesChangeDetectorTest, FirstLookAfterStartReportsWhatTheLegacyImportChanged) {
    {
        // The inner scope destroys this store before the import runs. Its file lies in the same
        // folder as the file of store_.
        UserDefaultsStore suite(folder_.filePath(QStringLiteral("Velmora.json")));
        suite.setString(Keys::selectedBackend, QStringLiteral("OpenAI"));
    }
    QTemporaryDir home;
    // QFile::copy does not create missing folders, so the target folder has to exist first.
    QDir().mkpath(home.filePath(QStringLiteral("Library/Preferences")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(DANTREL_FIXTURES_DIR "/Preferences/com.velmora.plist"),
                            home.filePath(SharedDefaultsBootstrap::legacyPreferencesRelativePath)));

    // The shell creates its detector before it runs the import.
    PreferencesChangeDetector detector(PreferencesChangeDetector::applicationWatchedKeys(), store_);
    SharedDefaultsBootstrap::configure(*store_, home.path());
    // The baseline was taken from a store with nothing written by this test, so the result names
    // just the watched keys whose text the import altered.
    EXPECT_EQ(detector.changedKeys(), QSet<QString>({Keys::showDockIcon, Keys::selectedBackend}));
}

TEST_F(PreferencesChangeDetectorTest, SnapshotHoldsTheTextOfEachValue) {
    store_->setBoolean(Keys::showMenuBarIcon, true);
    store_->setInteger(Keys::hotkeyKeyCode, 49);
    store_->setNumber(QStringLiteral("silenceThreshold"), 0.02);
    const PreferencesChangeDetector detector({Keys::showMenuBarIcon, Keys::hotkeyKeyCode,
                                              QStringLiteral("silenceThreshold"),
                                              Keys::watchFolderPath},
                                             store_);
    // True becomes "1", numbers become their decimal text, and a watched key with no value still
    // gets an entry, holding an empty string.
    EXPECT_EQ(detector.lastSnapshot().values,
              (QMap<QString, QString>{{Keys::showMenuBarIcon, QStringLiteral("1")},
                                      {Keys::hotkeyKeyCode, QStringLiteral("49")},
                                      {QStringLiteral("silenceThreshold"), QStringLiteral("0.02")},
                                      {Keys::watchFolderPath, QString()}}));
}

} // namespace
} // namespace velmora
