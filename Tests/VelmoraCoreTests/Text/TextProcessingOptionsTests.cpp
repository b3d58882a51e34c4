/*
 * Checks how text processing options are read from a preferences file. Each test writes settings
 * through one store and reads them back through a second store opened on the same path, so the
 * values have to survive the trip to disk. The cases cover missing settings, valid ones, values of
 * the wrong type and replacement data that can't be decoded.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Text/TextProcessingOptions.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Keys = AppPreferencesKeys;

class TextProcessingOptionsTest : public testing::Test {
protected:
    // Must be declared before the store, whose initialiser asks it for a path. Members are
    // destroyed in reverse order, so the folder also outlives the store.
    QTemporaryDir folder_;
    UserDefaultsStore store_{folder_.filePath(QStringLiteral("prefs.json"))};

    // The options read back from the file, through a fresh store.
    TextProcessingOptions reread() const {
        return TextProcessingOptions::fromUserDefaults(UserDefaultsStore(store_.filePath()));
    }
};

TEST_F(TextProcessingOptionsTest, AbsentSettingsGiveTheDefaults) {
    EXPECT_EQ(reread(), (TextProcessingOptions{.removeFillerWords = false,
                                               .autoCapitalize = true,
                                               .autoPunctuate = true,
                                               .customReplacements = {}}));
}

TEST_F(TextProcessingOptionsTest, ReadsStoredSettings) {
    store_.setBoolean(Keys::removeFillerWords, true);
    store_.setBoolean(Keys::autoCapitalize, false);
    store_.setBoolean(Keys::autoPunctuate, false);
    // Replacements are stored as the bytes of a JSON object that maps each text to its substitute.
    store_.setData(Keys::customReplacements, R"({"teh":"the","node js":"Node.js"})");

    EXPECT_EQ(reread(), (TextProcessingOptions{
                            .removeFillerWords = true,
                            .autoCapitalize = false,
                            .autoPunctuate = false,
                            .customReplacements = {{"teh", "the"}, {"node js", "Node.js"}}}));
}

// The string "YES" is accepted as true for the filler switch. For the other two, the string "NO"
// and the integer 0 are not booleans, so they are ignored and the default of true applies.
TEST_F(TextProcessingOptionsTest, FillerSwitchIsAPlainBooleanReadTheOthersMustBeBooleans) {
    store_.setString(Keys::removeFillerWords, QStringLiteral("YES"));
    store_.setString(Keys::autoCapitalize, QStringLiteral("NO"));
    store_.setInteger(Keys::autoPunctuate, 0);
    // Replacements stored as anything but data are no replacements.
    store_.setString(Keys::customReplacements, QStringLiteral(R"({"a":"b"})"));

    const TextProcessingOptions options = reread();
    EXPECT_TRUE(options.removeFillerWords);
    EXPECT_TRUE(options.autoCapitalize);
    EXPECT_TRUE(options.autoPunctuate);
    EXPECT_TRUE(options.customReplacements.isEmpty());
}

TEST_F(TextProcessingOptionsTest, UnreadableReplacementsAreLoggedAndTheFlagsStillRead) {
    // These fail in three ways: text that isn't JSON, an array where an object is expected, and an
    // object whose value is a number instead of a string.
    const QByteArray unreadable[] = {"not json", R"(["teh","the"])", R"({"teh":3})"};
    for (const QByteArray& data : unreadable) {
        store_.setData(Keys::customReplacements, data);
        store_.setBoolean(Keys::removeFillerWords, true);
        // Created inside the loop and before the read, so that it sees the message of this round
        // alone and the count of one holds for every input.
        const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.TextProcessor"));

        const TextProcessingOptions options = reread();

        EXPECT_TRUE(options.customReplacements.isEmpty()) << data.toStdString();
        EXPECT_TRUE(options.removeFillerWords);
        const auto messages = log.messages();
        // An assertion that stops the test, because taking the front of an empty list below would
        // be undefined behaviour.
        ASSERT_EQ(messages.size(), 1) << data.toStdString();
        EXPECT_EQ(messages.front().first, QtCriticalMsg);
        EXPECT_TRUE(messages.front().second.startsWith("Failed to decode custom replacements: "));
        EXPECT_FALSE(messages.front().second.contains("teh")) << "replacements are private";
    }
}

} // namespace
} // namespace velmora
