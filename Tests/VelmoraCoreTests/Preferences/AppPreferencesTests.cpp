/*
 * Exercises the catalogue of preferences over a JSON store in a temporary folder. A table
 * describes the accessors in one common form, and several tests run through it to check defaults,
 * writes, signals, restarts, sharing and wrongly typed values. The other tests cover what the
 * table cannot express: the fallback of enumerations, limits in bytes, identifiers created on
 * first read, and maps kept as JSON. Preferences objects over one store see each other's writes,
 * and a restart is played by opening another store over the same file.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCoreTests/Preferences/StoreChangeRecorder.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace velmora {
namespace {

using PreferenceKeys = AppPreferences::Keys;

// One accessor of the catalogue, seen through QVariant so one table covers
// every kind: how to read it, its default, a non-default value to write, and
// what that write leaves in the store.
struct Accessor {
    // Used as a label in failure messages, since many rows run through the same expectation.
    std::string name;
    QString key;
    std::function<QVariant(const AppPreferences&)> read;
    // Invalid for an optional setting that is not set.
    QVariant defaultValue;
    // The preferences are const here because the setters are const: a write changes the store, not
    // the preferences object.
    std::function<void(const AppPreferences&)> write;
    // What read gives after write. It differs from defaultValue, or a write that does nothing
    // would go unnoticed.
    QVariant written;
    // The form in the store, compared by type as well as value. For the maps it is JSON bytes,
    // while written holds a QVariantMap.
    QVariant stored;
};

// Writes the opposite of the default, so the write always changes what is read: a setting that
// defaults to true is written as false. The member function pointers let one helper serve each
// boolean setting.
Accessor booleanAccessor(const char* name, QLatin1StringView key,
                         bool (AppPreferences::*get)() const,
                         void (AppPreferences::*set)(bool) const, bool fallback) {
    return {name,
            key,
            [get](const AppPreferences& preferences) { return QVariant((preferences.*get)()); },
            fallback,
            [set, fallback](const AppPreferences& preferences) { (preferences.*set)(!fallback); },
            !fallback,
            !fallback};
}

// The written text "zz" differs from each default in the table, so a setter that stores nothing
// shows up.
Accessor stringAccessor(const char* name, QLatin1StringView key,
                        QString (AppPreferences::*get)() const,
                        void (AppPreferences::*set)(const QString&) const, const char* fallback) {
    return {name,
            key,
            [get](const AppPreferences& preferences) { return QVariant((preferences.*get)()); },
            QString::fromUtf8(fallback),
            [set](const AppPreferences& preferences) { (preferences.*set)(QStringLiteral("zz")); },
            QStringLiteral("zz"),
            QStringLiteral("zz")};
}

// There is no default to pass in, because an unset optional string reads as none.
Accessor optionalStringAccessor(const char* name, QLatin1StringView key,
                                std::optional<QString> (AppPreferences::*get)() const,
                                void (AppPreferences::*set)(const std::optional<QString>&) const) {
    return {name,
            key,
            [get](const AppPreferences& preferences) {
                const std::optional<QString> value = (preferences.*get)();
                // None becomes an invalid QVariant and an empty string a valid one, so the two
                // stay distinct in comparisons.
                return value ? QVariant(*value) : QVariant();
            },
            QVariant(),
            [set](const AppPreferences& preferences) {
                (preferences.*set)(QStringLiteral("Local (whisper.cpp)"));
            },
            QStringLiteral("Local (whisper.cpp)"),
            QStringLiteral("Local (whisper.cpp)")};
}

// 250 differs from both defaults in the table, 500 and 10000. The expected values are spelled as
// qint64 because a plain 250 would make an int variant, and the stored type is compared too.
Accessor integerAccessor(const char* name, QLatin1StringView key,
                         qint64 (AppPreferences::*get)() const,
                         void (AppPreferences::*set)(qint64) const, qint64 fallback) {
    return {name,
            key,
            [get](const AppPreferences& preferences) { return QVariant((preferences.*get)()); },
            fallback,
            [set](const AppPreferences& preferences) { (preferences.*set)(250); },
            qint64(250),
            qint64(250)};
}

// Works for the text map and the number map alike. Without it the variant would hold the map's own
// type and not compare equal to the QVariantMap in the table.
QVariantMap asVariantMap(const auto& map) {
    QVariantMap variants;
    for (auto it = map.begin(); it != map.end(); ++it) {
        variants.insert(it.key(), it.value());
    }
    return variants;
}

// Built anew on each call. A setting listed here is covered by each test that walks the table;
// enumerations and maps need rows written out by hand, as their types fit none of the helpers.
std::vector<Accessor> catalogueAccessors() {
    using P = AppPreferences;
    return {
        booleanAccessor("showMenuBarIcon", PreferenceKeys::showMenuBarIcon, &P::showMenuBarIcon,
                        &P::setShowMenuBarIcon, true),
        booleanAccessor("showDockIcon", PreferenceKeys::showDockIcon, &P::showDockIcon,
                        &P::setShowDockIcon, false),
        booleanAccessor("openMainWindowOnLaunch", PreferenceKeys::openMainWindowOnLaunch,
                        &P::openMainWindowOnLaunch, &P::setOpenMainWindowOnLaunch, false),
        booleanAccessor("localOnlyMode", PreferenceKeys::localOnlyMode, &P::localOnlyMode,
                        &P::setLocalOnlyMode, false),
        booleanAccessor("hasCompletedOnboarding", PreferenceKeys::hasCompletedOnboarding,
                        &P::hasCompletedOnboarding, &P::setHasCompletedOnboarding, false),
        booleanAccessor("guidedOnboardingVerificationEnabled",
                        PreferenceKeys::guidedOnboardingVerificationEnabled,
                        &P::guidedOnboardingVerificationEnabled,
                        &P::setGuidedOnboardingVerificationEnabled, true),
        booleanAccessor(
            "diagnosticsCollectionEnabled", PreferenceKeys::diagnosticsCollectionEnabled,
            &P::diagnosticsCollectionEnabled, &P::setDiagnosticsCollectionEnabled, false),
        booleanAccessor("analyticsOptIn", PreferenceKeys::analyticsOptIn, &P::analyticsOptIn,
                        &P::setAnalyticsOptIn, false),
        booleanAccessor("dantrelCloudFeatureEnabled", PreferenceKeys::dantrelCloudFeatureEnabled,
                        &P::dantrelCloudFeatureEnabled, &P::setDantrelCloudFeatureEnabled, true),
        booleanAccessor("smartCapitalization", PreferenceKeys::smartCapitalization,
                        &P::smartCapitalization, &P::setSmartCapitalization, true),
        booleanAccessor("autoPasteAfterTranscription", PreferenceKeys::autoPasteAfterTranscription,
                        &P::autoPasteAfterTranscription, &P::setAutoPasteAfterTranscription, true),
        booleanAccessor("restoreClipboardAfterPaste", PreferenceKeys::restoreClipboardAfterPaste,
                        &P::restoreClipboardAfterPaste, &P::setRestoreClipboardAfterPaste, true),
        booleanAccessor("runningNotesEnabled", PreferenceKeys::runningNotesEnabled,
                        &P::runningNotesEnabled, &P::setRunningNotesEnabled, false),
        booleanAccessor("automaticAppProfiles", PreferenceKeys::automaticAppProfiles,
                        &P::automaticAppProfiles, &P::setAutomaticAppProfiles, true),
        booleanAccessor("externalURLRecordingEnabled", PreferenceKeys::externalURLRecordingEnabled,
                        &P::externalURLRecordingEnabled, &P::setExternalURLRecordingEnabled, false),
        booleanAccessor("notificationPreviewEnabled", PreferenceKeys::notificationPreviewEnabled,
                        &P::notificationPreviewEnabled, &P::setNotificationPreviewEnabled, false),
        booleanAccessor("streamingEnabled", PreferenceKeys::streamingEnabled, &P::streamingEnabled,
                        &P::setStreamingEnabled, false),
        booleanAccessor("commitOnceStreamingEnabled", PreferenceKeys::commitOnceStreaming,
                        &P::commitOnceStreamingEnabled, &P::setCommitOnceStreamingEnabled, false),
        booleanAccessor("diarizationEnabled", PreferenceKeys::diarizationEnabled,
                        &P::diarizationEnabled, &P::setDiarizationEnabled, false),
        booleanAccessor("clipboardOnly", PreferenceKeys::clipboardOnly, &P::clipboardOnly,
                        &P::setClipboardOnly, false),
        booleanAccessor("translationEnabled", PreferenceKeys::translationEnabled,
                        &P::translationEnabled, &P::setTranslationEnabled, false),
        stringAccessor("selectedLanguage", PreferenceKeys::selectedLanguage, &P::selectedLanguage,
                       &P::setSelectedLanguage, "auto"),
        stringAccessor("outputFormat", PreferenceKeys::outputFormat, &P::outputFormat,
                       &P::setOutputFormat, "plain"),
        stringAccessor("runningNotesFormat", PreferenceKeys::runningNotesFormat,
                       &P::runningNotesFormat, &P::setRunningNotesFormat, "markdown"),
        stringAccessor("translationTargetLanguage", PreferenceKeys::translationTargetLanguage,
                       &P::translationTargetLanguage, &P::setTranslationTargetLanguage, "en"),
        optionalStringAccessor("onboardedProductSeries", PreferenceKeys::onboardedProductSeries,
                               &P::onboardedProductSeries, &P::setOnboardedProductSeries),
        optionalStringAccessor(
            "transcriptionEnginePreference", PreferenceKeys::transcriptionEnginePreference,
            &P::transcriptionEnginePreference, &P::setTranscriptionEnginePreference),
        optionalStringAccessor("selectedBackend", PreferenceKeys::selectedBackend,
                               &P::selectedBackend, &P::setSelectedBackend),
        optionalStringAccessor("runningNotesFilePath", PreferenceKeys::runningNotesFilePath,
                               &P::runningNotesFilePath, &P::setRunningNotesFilePath),
        optionalStringAccessor("defaultAIProvider", PreferenceKeys::defaultAIProvider,
                               &P::defaultAIProvider, &P::setDefaultAIProvider),
        integerAccessor(
            "retainedRecordingsStorageLimitMB", PreferenceKeys::retainedRecordingsStorageLimitMB,
            &P::retainedRecordingsStorageLimitMB, &P::setRetainedRecordingsStorageLimitMB, 500),
        integerAccessor("meetingAssetsStorageLimitMB", PreferenceKeys::meetingAssetsStorageLimitMB,
                        &P::meetingAssetsStorageLimitMB, &P::setMeetingAssetsStorageLimitMB, 10000),
        {"textInsertionMethod", PreferenceKeys::textInsertionMethod,
         [](const P& preferences) {
             // Compared as raw text, which is also the form the enumeration has in the store.
             return QVariant(toRawValue(preferences.textInsertionMethod()));
         },
         QStringLiteral("automatic"),
         [](const P& preferences) {
             preferences.setTextInsertionMethod(TextInsertionMethod::clipboardShortcut);
         },
         QStringLiteral("clipboardShortcut"), QStringLiteral("clipboardShortcut")},
        {"recordingDisplayStyle", PreferenceKeys::recordingDisplayStyle,
         [](const P& preferences) {
             return QVariant(toRawValue(preferences.recordingDisplayStyle()));
         },
         QStringLiteral("panel"),
         [](const P& preferences) {
             preferences.setRecordingDisplayStyle(RecordingDisplayStyle::notch);
         },
         QStringLiteral("notch"), QStringLiteral("notch")},
        {"hotkeyInteractionBehavior", PreferenceKeys::hotkeyInteractionBehavior,
         [](const P& preferences) {
             // This read also consults the older recordingMode key when its own holds nothing
             // usable. No row writes that key, so the plain default appears here.
             return QVariant(toRawValue(preferences.hotkeyInteractionBehavior()));
         },
         QStringLiteral("automatic"),
         [](const P& preferences) {
             preferences.setHotkeyInteractionBehavior(HotkeyInteractionBehavior::doubleTap);
         },
         QStringLiteral("doubleTap"), QStringLiteral("doubleTap")},
        {"selectedCloudModels", PreferenceKeys::selectedCloudModels,
         [](const P& preferences) {
             // Reading decodes the stored JSON bytes into a map, and an absent key reads as an
             // empty one.
             return QVariant(asVariantMap(preferences.selectedCloudModels()));
         },
         QVariantMap(),
         [](const P& preferences) {
             preferences.setSelectedCloudModels(
                 {{QStringLiteral("OpenAI"), QStringLiteral("whisper-1")}});
         },
         QVariantMap{{QStringLiteral("OpenAI"), QStringLiteral("whisper-1")}},
         QByteArray(R"({"OpenAI":"whisper-1"})")},
        {"cloudProviderConsentAcknowledgements",
         PreferenceKeys::cloudProviderConsentAcknowledgements,
         [](const P& preferences) {
             // The numbers arrive as 64-bit integers, hence the qint64(1) in the expected map.
             return QVariant(asVariantMap(preferences.cloudProviderConsentAcknowledgements()));
         },
         QVariantMap(),
         [](const P& preferences) {
             preferences.setCloudProviderConsentAcknowledgements(
                 {{QStringLiteral("OpenAI::transcription_audio"), 1}});
         },
         QVariantMap{{QStringLiteral("OpenAI::transcription_audio"), qint64(1)}},
         QByteArray(R"({"OpenAI::transcription_audio":1})")},
    };
}

class AppPreferencesTest : public testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each starts with an empty folder.
    QTemporaryDir folder_;

    // openStore() always uses this one path, which is what lets a second store find what the first
    // has written.
    QString storePath() const {
        return folder_.filePath(QStringLiteral("com.dantrel.direct.json"));
    }

    // A new store over the same file: what the next run of the program sees.
    std::shared_ptr<UserDefaultsStore> openStore() const {
        return std::make_shared<UserDefaultsStore>(storePath());
    }
};

TEST_F(AppPreferencesTest, FreshStoreReadsTheCatalogueDefaultsWithoutWriting) {
    // Nothing has been written at this point, so each value read below has to come from the
    // catalogue.
    const AppPreferences preferences(openStore());
    for (const Accessor& accessor : catalogueAccessors()) {
        EXPECT_EQ(accessor.read(preferences), accessor.defaultValue) << accessor.name;
    }
    // Megabytes count as 1,000,000 bytes here: the default 500 gives 500,000,000 and 10000 gives
    // 10,000,000,000.
    EXPECT_EQ(preferences.retainedRecordingStorageLimitBytes(), 500'000'000);
    EXPECT_EQ(preferences.meetingAssetStorageLimitBytes(), 10'000'000'000);
    // Checked after all the reads: had one of them stored its default, the file would exist by
    // now.
    EXPECT_FALSE(QFileInfo::exists(storePath()));
}

TEST_F(AppPreferencesTest, EachWriteStoresItsKindSignalsOnceAndSurvivesARestart) {
    const auto store = openStore();
    const AppPreferences preferences(store);
    for (const Accessor& accessor : catalogueAccessors()) {
        // A new recorder for each row, so the signals of earlier writes are not counted again.
        test::StoreChangeRecorder recorder(*store);
        accessor.write(preferences);
        // Waits until the change has been reported. A failure ends the test, since the list of
        // keys below would have nothing to show.
        ASSERT_TRUE(recorder.waitForCount(1)) << accessor.name;
        // Comparing the whole list catches a second signal as well as a signal for another key.
        EXPECT_EQ(recorder.keys(), QStringList{accessor.key}) << accessor.name;

        const QVariant stored = store->object(accessor.key);
        // The type is checked by itself because QVariant compares numbers across types: an int 250
        // equals a qint64 250.
        EXPECT_EQ(stored.typeId(), accessor.stored.typeId()) << accessor.name;
        EXPECT_EQ(stored, accessor.stored) << accessor.name;
    }

    // Opened after all the writes, so a later write that damaged an earlier setting would show
    // here as well.
    const AppPreferences afterRestart(openStore());
    for (const Accessor& accessor : catalogueAccessors()) {
        EXPECT_EQ(accessor.read(afterRestart), accessor.written) << accessor.name;
    }
}

TEST_F(AppPreferencesTest, TwoPreferencesOverOneStoreAlwaysAgree) {
    const auto store = openStore();
    const AppPreferences first(store);
    const AppPreferences second(store);
    for (const Accessor& accessor : catalogueAccessors()) {
        accessor.write(first);
        // The second object was created before the write, so a value it had kept from construction
        // would be out of date.
        EXPECT_EQ(accessor.read(second), accessor.written) << accessor.name;
    }
    // A copy goes on using the same store, so its write is visible through the first object.
    const AppPreferences copy = second;
    copy.setSelectedLanguage(QStringLiteral("de"));
    EXPECT_EQ(first.selectedLanguage(), QStringLiteral("de"));
}

TEST_F(AppPreferencesTest, WronglyTypedValuesReadAsTheDefault) {
    const auto store = openStore();
    const AppPreferences preferences(store);
    // A list holding true must not pass for true, nor the bytes "1" for a number or a boolean. The
    // text "no" proves little for booleans that default to false, since they read false either
    // way; conversion from text has its own test.
    const QVariant wrongKinds[] = {QStringLiteral("no"), QByteArray("1"), QVariantList{true}};
    for (const Accessor& accessor : catalogueAccessors()) {
        // A text is the right kind for text settings and enumerations.
        const bool takesText = accessor.defaultValue.typeId() == QMetaType::QString ||
                               !accessor.defaultValue.isValid();
        for (const QVariant& wrong : wrongKinds) {
            // Skipped because "no" would be a proper value for a text setting and read back as
            // itself. For an enumeration it would merely be an unknown name.
            if (takesText && wrong.typeId() == QMetaType::QString) {
                continue;
            }
            store->setObject(accessor.key, wrong);
            // The default has to come back although the key is present, so a value of the wrong
            // kind counts as not set.
            EXPECT_EQ(accessor.read(preferences), accessor.defaultValue)
                << accessor.name << " holding " << wrong.typeName();
        }
    }
}

TEST_F(AppPreferencesTest, BooleansWithADefaultAcceptOnlyBooleansWhilePlainBooleansConvert) {
    const auto store = openStore();
    const AppPreferences preferences(store);
    // This setting defaults to true, so a conversion of "no" or 0 to false would show. Both are
    // ignored because neither is a boolean.
    store->setString(PreferenceKeys::showMenuBarIcon, QStringLiteral("no"));
    EXPECT_TRUE(preferences.showMenuBarIcon());
    store->setInteger(PreferenceKeys::showMenuBarIcon, 0);
    EXPECT_TRUE(preferences.showMenuBarIcon());
    // This setting defaults to false and is read with conversion, so the text "YES" turns it on,
    // as the number 1 does for clipboardOnly below.
    store->setString(PreferenceKeys::streamingEnabled, QStringLiteral("YES"));
    EXPECT_TRUE(preferences.streamingEnabled());
    store->setInteger(PreferenceKeys::clipboardOnly, 1);
    EXPECT_TRUE(preferences.clipboardOnly());
    // A limit written as a double is not an integer.
    store->setNumber(PreferenceKeys::retainedRecordingsStorageLimitMB, 250.0);
    // The default 500 comes back and not 250, even though the double holds a whole number.
    EXPECT_EQ(preferences.retainedRecordingsStorageLimitMB(), 500);
    // The string read renders numbers as text.
    store->setInteger(PreferenceKeys::selectedLanguage, 5);
    EXPECT_EQ(preferences.selectedLanguage(), QStringLiteral("5"));
}

TEST_F(AppPreferencesTest, StoringNoneRemovesAnOptionalString) {
    const auto store = openStore();
    const AppPreferences preferences(store);
    // Stored first, so that the removal on the next line has something to remove.
    preferences.setRunningNotesFilePath(QStringLiteral("/home/ada/notes.md"));
    preferences.setRunningNotesFilePath(std::nullopt);
    EXPECT_FALSE(store->object(PreferenceKeys::runningNotesFilePath).isValid());
    // An empty string is a value, not none: it is stored and read back, whereas std::nullopt
    // removes the key.
    preferences.setSelectedBackend(QString());
    EXPECT_EQ(preferences.selectedBackend(), QString());
}

TEST_F(AppPreferencesTest, EnumerationsFallBackAsStated) {
    // One row gives the store's contents before the first read and the three enumerations expected
    // from them.
    struct Case {
        const char* label;
        QVariantMap stored;
        TextInsertionMethod insertion;
        RecordingDisplayStyle style;
        HotkeyInteractionBehavior behavior;
    };
    const QString insertionKey = PreferenceKeys::textInsertionMethod;
    const QString styleKey = PreferenceKeys::recordingDisplayStyle;
    const QString behaviorKey = PreferenceKeys::hotkeyInteractionBehavior;
    // The older key is consulted for the hotkey behaviour only when the newer key is absent or
    // holds an unknown name.
    const QString legacyKey = PreferenceKeys::recordingMode;
    // Names match with their case, so "Notch" is unknown and gives panel. For the hotkey a known
    // value wins first, then the older key, then automatic: "hold" with an older "toggle" gives
    // toggle, while an older "hold" is unknown too and gives automatic.
    const Case cases[] = {
        {"nothing stored",
         {},
         TextInsertionMethod::automatic,
         RecordingDisplayStyle::panel,
         HotkeyInteractionBehavior::automatic},
        {"known raw values",
         {{insertionKey, QStringLiteral("clipboardShortcut")},
          {styleKey, QStringLiteral("notch")},
          {behaviorKey, QStringLiteral("pushToTalk")}},
         TextInsertionMethod::clipboardShortcut,
         RecordingDisplayStyle::notch,
         HotkeyInteractionBehavior::pushToTalk},
        {"wrong case and unknown values",
         {{insertionKey, QStringLiteral("ClipboardShortcut")},
          {styleKey, QStringLiteral("Notch")},
          {behaviorKey, QStringLiteral("hold")}},
         TextInsertionMethod::automatic,
         RecordingDisplayStyle::panel,
         HotkeyInteractionBehavior::automatic},
        {"legacy push",
         {{legacyKey, QStringLiteral("push")}},
         TextInsertionMethod::automatic,
         RecordingDisplayStyle::panel,
         HotkeyInteractionBehavior::pushToTalk},
        {"legacy toggle behind an unknown value",
         {{behaviorKey, QStringLiteral("hold")}, {legacyKey, QStringLiteral("toggle")}},
         TextInsertionMethod::automatic,
         RecordingDisplayStyle::panel,
         HotkeyInteractionBehavior::toggle},
        {"stored behaviour wins over legacy",
         {{behaviorKey, QStringLiteral("doubleTap")}, {legacyKey, QStringLiteral("push")}},
         TextInsertionMethod::automatic,
         RecordingDisplayStyle::panel,
         HotkeyInteractionBehavior::doubleTap},
        {"legacy other",
         {{legacyKey, QStringLiteral("hold")}},
         TextInsertionMethod::automatic,
         RecordingDisplayStyle::panel,
         HotkeyInteractionBehavior::automatic},
    };
    for (const Case& testCase : cases) {
        // A folder for each case, so keys planted by one row do not reach the next.
        QTemporaryDir folder;
        const auto store =
            std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("prefs.json")));
        // Goes straight to the store, because the setters take enumerators and could not write an
        // unknown name.
        for (auto it = testCase.stored.begin(); it != testCase.stored.end(); ++it) {
            store->setObject(it.key(), it.value());
        }
        const AppPreferences preferences(store);
        EXPECT_EQ(preferences.textInsertionMethod(), testCase.insertion) << testCase.label;
        EXPECT_EQ(preferences.recordingDisplayStyle(), testCase.style) << testCase.label;
        EXPECT_EQ(preferences.hotkeyInteractionBehavior(), testCase.behavior) << testCase.label;
        // Reading never writes, and the legacy key is never touched.
        EXPECT_EQ(store->object(legacyKey), testCase.stored.value(legacyKey)) << testCase.label;
        // For a key the row does not list, value() gives an invalid QVariant, so this also checks
        // that the key is still absent.
        EXPECT_EQ(store->object(behaviorKey), testCase.stored.value(behaviorKey)) << testCase.label;
    }
}

TEST_F(AppPreferencesTest, StorageLimitsBecomeDecimalByteCounts) {
    // The largest limit that fits is 9,223,372,036,854 MB, or 9,223,372,036,854,000,000 bytes. One
    // more megabyte would pass the qint64 maximum of 9,223,372,036,854,775,807, so the result is
    // none instead of a wrapped number. Zero and negative limits give none as well.
    const std::pair<qint64, std::optional<qint64>> cases[] = {
        {250, 250'000'000},
        {1, 1'000'000},
        {0, std::nullopt},
        {-5, std::nullopt},
        {9'223'372'036'854, 9'223'372'036'854'000'000},
        {9'223'372'036'855, std::nullopt},
        {std::numeric_limits<qint64>::max(), std::nullopt},
    };
    const AppPreferences preferences(openStore());
    for (const auto& [megabytes, bytes] : cases) {
        // Both limits are set to the same number, so one expected value serves both conversions.
        preferences.setRetainedRecordingsStorageLimitMB(megabytes);
        preferences.setMeetingAssetsStorageLimitMB(megabytes);
        EXPECT_EQ(preferences.retainedRecordingStorageLimitBytes(), bytes) << megabytes;
        EXPECT_EQ(preferences.meetingAssetStorageLimitBytes(), bytes) << megabytes;
    }
}

TEST_F(AppPreferencesTest, IdentifiersAreCreatedOnceStoredAndKept) {
    // Upper-case hexadecimal digits in groups of 8, 4, 4, 4 and 12, without the braces that QUuid
    // writes by default.
    const QRegularExpression canonicalUuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    // Declared outside the block below, so it outlives the first store and can be compared after
    // reopening.
    QString deviceID;
    {
        const auto store = openStore();
        const AppPreferences preferences(store);
        test::StoreChangeRecorder recorder(*store);
        // The first read creates the identifier and stores it; the reads that follow have to find
        // the stored one.
        deviceID = preferences.dantrelDeviceID();
        EXPECT_TRUE(canonicalUuid.match(deviceID).hasMatch()) << deviceID.toStdString();
        EXPECT_EQ(preferences.dantrelDeviceID(), deviceID);
        // A second preferences object over the same store must not create an identifier of its
        // own.
        EXPECT_EQ(AppPreferences(store).dantrelDeviceID(), deviceID);
        EXPECT_EQ(store->object(PreferenceKeys::dantrelDeviceID), QVariant(deviceID));
        // Three reads have happened by now, yet a single change is recorded. The analytics
        // identifier is read only afterwards, since creating it changes the store as well.
        EXPECT_EQ(recorder.keys(), QStringList{PreferenceKeys::dantrelDeviceID});

        const QString analyticsID = preferences.analyticsAnonymousID();
        EXPECT_TRUE(canonicalUuid.match(analyticsID).hasMatch());
        // The two identifiers are created independently, so neither can be taken for the other.
        EXPECT_NE(analyticsID, deviceID);
    }
    // The first store is gone by now, so the identifier can come only from the file.
    const auto reopened = openStore();
    EXPECT_EQ(AppPreferences(reopened).dantrelDeviceID(), deviceID);

    // Whatever text is stored is returned as it is.
    reopened->setString(PreferenceKeys::analyticsAnonymousID, QStringLiteral("not-a-uuid"));
    EXPECT_EQ(AppPreferences(reopened).analyticsAnonymousID(), QStringLiteral("not-a-uuid"));
}

TEST_F(AppPreferencesTest, ConcurrentFirstReadsShareOneIdentifier) {
    const AppPreferences preferences(openStore());
    // Sized before the threads start, so each one writes to its own element and the vector never
    // reallocates under them.
    std::vector<QString> identifiers(8);
    std::vector<std::thread> threads;
    for (std::size_t index = 0; index < identifiers.size(); ++index) {
        // The index is captured by value, because the loop changes it while earlier threads may
        // still be running.
        threads.emplace_back([&, index] { identifiers[index] = preferences.dantrelDeviceID(); });
    }
    for (std::thread& thread : threads) {
        // The elements may be read only after all the threads have been joined.
        thread.join();
    }
    // Compares each result with the first. If looking up and creating were separate steps, two
    // threads could both find nothing and return different identifiers.
    EXPECT_EQ(std::vector<QString>(identifiers.size(), identifiers.front()), identifiers);
}

TEST_F(AppPreferencesTest, EmptyConsentMapIsRemovedWhileEmptyModelMapIsStored) {
    const auto store = openStore();
    const AppPreferences preferences(store);
    preferences.setCloudProviderConsentAcknowledgements(
        {{QStringLiteral("Anthropic::ai_text"), 1}});
    // An entry was stored just before, so this shows that an empty map removes the key and does
    // not merely leave it unset.
    preferences.setCloudProviderConsentAcknowledgements({});
    EXPECT_FALSE(store->object(PreferenceKeys::cloudProviderConsentAcknowledgements).isValid());

    preferences.setSelectedCloudModels({});
    // The model map differs from the consent map here: an empty one stays in the store as an empty
    // JSON object.
    EXPECT_EQ(store->object(PreferenceKeys::selectedCloudModels), QVariant(QByteArray("{}")));
}

TEST_F(AppPreferencesTest, MapsAreChangedInPlaceByReadModifyWrite) {
    const AppPreferences preferences(openStore());
    // The function receives the current map and changes it in place; the result is then stored as
    // a whole.
    preferences.updateSelectedCloudModels([](AppPreferences::StringMap& models) {
        models.insert(QStringLiteral("Groq"), QStringLiteral("whisper-large-v3"));
    });
    // This update has to start from the map the first one stored, or the Groq entry would be
    // missing below.
    preferences.updateSelectedCloudModels([](AppPreferences::StringMap& models) {
        models.insert(QStringLiteral("Deepgram"), QStringLiteral("nova-2"));
    });
    EXPECT_EQ(
        preferences.selectedCloudModels(),
        (AppPreferences::StringMap{{QStringLiteral("Deepgram"), QStringLiteral("nova-2")},
                                   {QStringLiteral("Groq"), QStringLiteral("whisper-large-v3")}}));
    preferences.updateCloudProviderConsentAcknowledgements([](AppPreferences::IntegerMap& map) {
        map.insert(QStringLiteral("OpenAI::transcription_audio"), 1);
    });
    // Clearing the map within an update ends like setting an empty one: the consent key is removed
    // from the store.
    preferences.updateCloudProviderConsentAcknowledgements(
        [](AppPreferences::IntegerMap& map) { map.clear(); });
    EXPECT_FALSE(preferences.defaults()
                     .object(PreferenceKeys::cloudProviderConsentAcknowledgements)
                     .isValid());
}

TEST_F(AppPreferencesTest, UndecodableMapsReadEmptyAndLogOncePerRead) {
    struct Case {
        const char* label;
        QLatin1StringView key;
        QByteArray stored;
        // The two maps have different types, so each row brings its own check for emptiness.
        std::function<bool(const AppPreferences&)> readsEmpty;
        QString logPrefix;
    };
    const auto modelsEmpty = [](const AppPreferences& p) {
        return p.selectedCloudModels().isEmpty();
    };
    const auto consentEmpty = [](const AppPreferences& p) {
        return p.cloudProviderConsentAcknowledgements().isEmpty();
    };
    const QString modelsPrefix = QStringLiteral("Failed to decode cloud model selections: ");
    const QString consentPrefix =
        QStringLiteral("Failed to decode cloud provider consent acknowledgements: ");
    // A single bad value makes the whole map read as empty. Consent values have to be whole
    // numbers, so "1" as text and 1.5 both fail.
    const Case cases[] = {
        {"models: not JSON", PreferenceKeys::selectedCloudModels, "{\"OpenAI\":", modelsEmpty,
         modelsPrefix},
        {"models: a list", PreferenceKeys::selectedCloudModels, "[\"whisper-1\"]", modelsEmpty,
         modelsPrefix},
        {"models: a number value", PreferenceKeys::selectedCloudModels, "{\"OpenAI\":1}",
         modelsEmpty, modelsPrefix},
        {"consent: not JSON", PreferenceKeys::cloudProviderConsentAcknowledgements, "\xff\xfe",
         consentEmpty, consentPrefix},
        {"consent: a text value", PreferenceKeys::cloudProviderConsentAcknowledgements,
         "{\"OpenAI::transcription_audio\":\"1\"}", consentEmpty, consentPrefix},
        {"consent: a fraction", PreferenceKeys::cloudProviderConsentAcknowledgements,
         "{\"OpenAI::transcription_audio\":1.5}", consentEmpty, consentPrefix},
    };
    for (const Case& testCase : cases) {
        // The cases share one file, so data from an earlier case may still be there. It does no
        // harm, as each case replaces the value under the key it reads.
        const auto store = openStore();
        const AppPreferences preferences(store);
        store->setData(testCase.key, testCase.stored);
        // Created after the data is planted, so just the two reads below are counted.
        dantrel::test::LogCapture log(QStringLiteral("com.dantrel.AppPreferences"));

        EXPECT_TRUE(testCase.readsEmpty(preferences)) << testCase.label;
        // The second read shows that the failure is not remembered: the data is decoded and the
        // error logged again.
        EXPECT_TRUE(testCase.readsEmpty(preferences)) << testCase.label;
        const auto messages = log.messages();
        // The count comes first, because with no messages the loop below would check nothing and
        // pass.
        ASSERT_EQ(messages.size(), 2) << testCase.label;
        for (const auto& [type, text] : messages) {
            EXPECT_EQ(type, QtCriticalMsg) << testCase.label;
            EXPECT_TRUE(text.startsWith(testCase.logPrefix)) << text.toStdString();
            // Some detail about the error has to follow the fixed prefix.
            EXPECT_GT(text.size(), testCase.logPrefix.size()) << testCase.label;
        }
        // The undecodable data stays until the next write replaces it.
        EXPECT_EQ(store->data(testCase.key), testCase.stored) << testCase.label;
    }
}

TEST_F(AppPreferencesTest, ConsentVersionsWrittenAsWholeDoublesStillRead) {
    const auto store = openStore();
    // Written as raw bytes, because the setter takes integers and could not produce the 2.0 form.
    store->setData(PreferenceKeys::cloudProviderConsentAcknowledgements,
                   "{\"OpenAI::transcription_audio\":2.0}");
    // 2.0 has no fraction and reads as the integer 2, in contrast to the 1.5 that spoils a map in
    // the test above.
    EXPECT_EQ(AppPreferences(store).cloudProviderConsentAcknowledgements(),
              (AppPreferences::IntegerMap{{QStringLiteral("OpenAI::transcription_audio"), 2}}));
}

} // namespace
} // namespace velmora
