/*
 * Checks when streaming can be switched in the experimental section and what the section says
 * about it. The decision rests on the stored backend: the exact Whisper value or no value at all
 * leaves the toggle enabled, another engine greys it out and swaps the explanation for a warning.
 * The tests change the backend in the store and expect the open section to follow. Through all
 * this the section must not write the backend, nor change the stored streaming choice by itself.
 */
#include "SpeechSectionTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "Velmora/Views/Settings/Speech/ExperimentalBetaBadge.h"
#include "Velmora/Views/Settings/Speech/TranscriptionExperimentalSection.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"

#include <QCheckBox>

namespace velmora {
namespace {

using Keys = AppPreferencesKeys;

// The two explanations are mutually exclusive: this one goes with an enabled streaming toggle, the
// next with a disabled one.
const QString neutral = QStringLiteral(
    "Shows partial text in the recording pill while you speak. Words appear as you dictate.");
const QString warning = QStringLiteral("Streaming requires the Whisper engine. Switch to Whisper "
                                       "in the Speech Engine menu to enable.");

class TranscriptionExperimentalSectionTest : public test::SpeechSectionTest {};

// Calls a static function and needs no settings or widgets, hence a plain TEST. It has its own
// suite name because GoogleTest doesn't allow TEST and TEST_F in one suite.
TEST(TranscriptionExperimentalSectionWhisperTest, OnlyTheExactRawValueCountsAsWhisper) {
    struct Case {
        QString stored;
        bool whisper;
    };
    // The near misses differ from the accepted value by one capital letter, a trailing space or a
    // missing inner space. Trimming or ignoring case in the comparison would make them fail.
    const Case cases[] = {
        {"Local (whisper.cpp)", true},
        {"local (whisper.cpp)", false},
        {"Local (whisper.cpp) ", false},
        {"Local(whisper.cpp)", false},
        {"Parakeet (Core ML)", false},
        {"Apple Speech", false},
        {"OpenAI", false},
        {"", false},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(TranscriptionExperimentalSection::isWhisperBackend(item.stored), item.whisper)
            << item.stored.toStdString();
    }
}

TEST_F(TranscriptionExperimentalSectionTest, WithoutAStoredBackendStreamingCanBeSwitched) {
    const auto section = make<TranscriptionExperimentalSection>(environment());
    section->show();
    EXPECT_EQ(section->section().footerLabel()->text(),
              QStringLiteral("These features are in beta. Streaming works with Whisper only. "
                             "Diarization works best with on-device dictation."));
    EXPECT_TRUE(section->streamingToggle().isEnabled());
    EXPECT_EQ(section->streamingExplanation().text(), neutral);
    EXPECT_EQ(section->streamingExplanation().color(), VLColor::textTertiary());
    EXPECT_EQ(section->findChildren<ExperimentalBetaBadge*>().size(), 2);
    // Building and showing the section must not even create the settings file. This has to be
    // checked before the clicks below, which store values.
    EXPECT_FALSE(QFile::exists(defaults->filePath()));

    section->streamingToggle().checkBox().click();
    section->diarizationToggle().checkBox().click();
    EXPECT_EQ(defaults->object(QString(Keys::streamingEnabled)), QVariant(true));
    EXPECT_EQ(defaults->object(QString(Keys::diarizationEnabled)), QVariant(true));
    // An invalid QVariant stands for a key without a value, so switching streaming on didn't store
    // a backend as a side effect.
    EXPECT_EQ(defaults->object(QString(Keys::selectedBackend)), QVariant()) << "never written";
}

TEST_F(TranscriptionExperimentalSectionTest, AnotherBackendGreysStreamingOutAndKeepsItsValue) {
    // Both values are stored before the section is built, so this first part tests how it loads
    // them; changes made while it is open come further down.
    defaults->setBoolean(Keys::streamingEnabled, true);
    defaults->setString(Keys::selectedBackend, QStringLiteral("Parakeet (Core ML)"));
    const QByteArray before = fileBytes();
    const auto section = make<TranscriptionExperimentalSection>(environment());
    section->show();

    EXPECT_FALSE(section->streamingToggle().isEnabled());
    // Disabled but still on: the toggle shows the stored choice and doesn't pretend that streaming
    // was switched off.
    EXPECT_TRUE(section->streamingToggle().isOn());
    EXPECT_EQ(section->streamingExplanation().text(), warning);
    EXPECT_EQ(section->streamingExplanation().color(), VLColor::warning());
    EXPECT_TRUE(section->diarizationToggle().isEnabled());
    EXPECT_EQ(fileBytes(), before);
    fit(*section);
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(*section, QStringLiteral("ExperimentalStreamingDisabled")));

    // Diarization doesn't depend on the backend, so its toggle must still store a value while
    // streaming is greyed out.
    section->diarizationToggle().checkBox().click();
    EXPECT_EQ(defaults->object(QString(Keys::diarizationEnabled)), QVariant(true));

    // The engine picker stores the effective backend: the section follows.
    defaults->setString(Keys::selectedBackend, QStringLiteral("Local (whisper.cpp)"));
    // No event loop runs between the store's change and this check, so the section has to update
    // during the setter call.
    EXPECT_TRUE(section->streamingToggle().isEnabled());
    EXPECT_EQ(section->streamingExplanation().text(), neutral);
    defaults->setString(Keys::selectedBackend, QStringLiteral("Apple Speech"));
    EXPECT_FALSE(section->streamingToggle().isEnabled());
    // Removing the key differs from storing another engine: without a stored backend streaming can
    // be switched again, as in a fresh installation.
    defaults->removeObject(Keys::selectedBackend);
    EXPECT_TRUE(section->streamingToggle().isEnabled());
    // The backend changed three times since the section opened, and the user's streaming choice is
    // still the value stored at the start.
    EXPECT_EQ(defaults->object(QString(Keys::streamingEnabled)), QVariant(true));
}

} // namespace
} // namespace velmora
