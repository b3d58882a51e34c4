/*
 * Drives the speech engine section through its picker and buttons and checks the texts, warnings
 * and cards it shows. The section works over an application state and a Whisper model manager from
 * one harness and a scripted Parakeet model, so a test can change any of them and watch the
 * section follow. Choices go from the picker into the state and the stored settings; changes to
 * the state or to the models come back as new texts. State is created on the first showing, so a
 * preference that should be read at start must be stored before that.
 */
#include "Design/ComponentTestSupport.h"
#include "Models/AppStateHarness.h"
#include "ParakeetEngineCardFixture.h"
#include "Support/EventLoopWait.h"
#include "Support/LoopbackModelHub.h"
#include "Support/RunTask.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SettingsSectionCatalog.h"
#include "Velmora/Views/Settings/SettingsSectionName.h"
#include "Velmora/Views/Settings/SettingsSectionPlaceholder.h"
#include "Velmora/Views/Settings/SettingsSectionRegistry.h"
#include "Velmora/Views/Settings/Speech/ParakeetEngineCard.h"
#include "Velmora/Views/Settings/Speech/TranscriptionEngineSection.h"
#include "VelmoraCore/Engines/Whisper/WhisperError.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "Views/RootViewServices.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using Preference = TranscriptionEnginePreference;
using Keys = AppPreferencesKeys;

// Keeps the section together with what it depends on. Tests read the section by the object names
// of its children, so renaming a child there breaks the helpers here.
class TranscriptionEngineSectionTests : public ::testing::Test {
protected:
    // The machine's clock, for what animates in real time.
    BootTimeClock machineClock_;

    // Builds a new section and shows it, creating the application state only if there is none yet.
    // A second call therefore keeps the current preference and models and replaces just the
    // widget, which is how a test changes whether Parakeet is offered. References to the earlier
    // section are dangling after such a call.
    TranscriptionEngineSection& showSection(bool runsParakeet = true) {
        if (!harness.state) {
            harness.makeState();
        }
        section = std::make_unique<TranscriptionEngineSection>(
            *harness.state, *harness.modelManager, parakeet.manager(),
            TranscriptionEngineSection::Environment{
                .runsParakeet = [runsParakeet] { return runsParakeet; },
                .clock = &machineClock_,
            });
        section->resize(640, 420);
        section->show();
        // Lets pending show and layout events run, so that the checks see a settled section.
        QCoreApplication::processEvents();
        return *section;
    }

    // Reads the labels in menu order, so comparisons with this list also check the order of the
    // engines.
    QStringList entries() const {
        QStringList labels;
        for (int index = 0; index < section->enginePicker().count(); ++index) {
            labels.append(section->enginePicker().itemText(index));
        }
        return labels;
    }

    QString chosen() const { return section->enginePicker().currentText(); }

    // Acts like a user picking an entry. QComboBox sends activated only for a user's choice and
    // not for setCurrentIndex, so the signal is emitted by hand after the index is set.
    void choose(const QString& label) const {
        QComboBox& picker = section->enginePicker();
        const int index = picker.findText(label);
        // A failed assertion leaves just this helper, not the calling test, which then goes on
        // with the old choice.
        ASSERT_GE(index, 0) << label.toStdString();
        picker.setCurrentIndex(index);
        Q_EMIT picker.activated(index);
    }

    // Tells whether a child would be visible if the section were, so the result doesn't depend on
    // the window itself being on screen. A child that doesn't exist counts as not shown, so a
    // misspelt name passes in checks that expect false.
    bool shows(const char* name) const {
        const auto* child = section->findChild<QWidget*>(QString::fromLatin1(name));
        return child != nullptr && child->isVisibleTo(section.get());
    }

    // The name must belong to an existing VLLabel, because the result of the search is used
    // without a null check.
    QString text(const char* name) const {
        return section->findChild<VLLabel*>(QString::fromLatin1(name))->text();
    }

    // Returns the footer's text even while the footer is hidden. Whether it can be seen is a
    // separate question for the sectionFooter check.
    QString footer() const { return section->section().footerLabel()->text(); }

    void screenshot(const QString& name) const {
        section->resize(640, section->sizeHint().height());
        EXPECT_TRUE(
            dantrel::test::saveScreenshot(*section, QStringLiteral("settings-engine-") + name));
    }

    test::DesignSystemScope design;
    test::AppStateHarness harness;
    test::ScriptedParakeetModel parakeet;
    // Declared last and so destroyed first, while the state, the model managers and the clock it
    // was built over still exist.
    std::unique_ptr<TranscriptionEngineSection> section;
};

TEST_F(TranscriptionEngineSectionTests, OffersTheEnginesThisMachineCanRunAndNeverTheHostedOne) {
    showSection(true);
    EXPECT_EQ(entries(),
              QStringList({"Automatic", "Whisper", "Parakeet", "OpenAI", "Deepgram", "Groq"}));
    EXPECT_EQ(chosen(), QStringLiteral("Automatic"));
    EXPECT_EQ(section->section().title(), QStringLiteral("Speech Engine"));
    screenshot(QStringLiteral("automatic"));

    // The state from the first call stays, so the two lists differ by the Parakeet entry alone.
    showSection(false);
    EXPECT_EQ(entries(), QStringList({"Automatic", "Whisper", "OpenAI", "Deepgram", "Groq"}));
    // With both flags true the static list also contains Apple Speech, placed between Parakeet and
    // OpenAI. The hosted engine is absent here too.
    EXPECT_EQ(TranscriptionEngineSection::availablePreferences(true, true),
              QList<Preference>({Preference::automatic, Preference::whisper, Preference::parakeet,
                                 Preference::appleSpeech, Preference::openAI, Preference::deepgram,
                                 Preference::groq}));
}

TEST_F(TranscriptionEngineSectionTests, ChoosingAssignsThePreferenceAndNothingElse) {
    showSection();
    choose(QStringLiteral("Groq"));
    EXPECT_EQ(harness.state->enginePreference(), Preference::groq);
    // Reads the choice back through reopened settings, so it must have been stored and not just
    // set on the state.
    EXPECT_EQ(harness.reopenedSettings()->string(Keys::transcriptionEnginePreference),
              std::optional<QString>(QStringLiteral("Groq")));
    EXPECT_EQ(chosen(), QStringLiteral("Groq"));
    // Without a Groq key the local engine stands in, as the texts say.
    EXPECT_EQ(text("currentEngineSummary"), harness.state->currentEngineSummary());
    EXPECT_EQ(footer(), harness.state->enginePreferenceDetail());
    EXPECT_TRUE(footer().startsWith(QStringLiteral("Groq is selected, but Dantrel")));
    EXPECT_FALSE(shows("automaticFootnote"));
    screenshot(QStringLiteral("groq"));

    choose(QStringLiteral("Parakeet"));
    EXPECT_EQ(harness.state->enginePreference(), Preference::parakeet);
    // Choosing starts no download.
    EXPECT_EQ(parakeet.package->downloadCalls(), 0);
    // The state must still be notDownloaded as well, so picking the engine has no effect on its
    // model.
    EXPECT_EQ(parakeet.manager().state(), ParakeetModelState::notDownloaded());
}

TEST_F(TranscriptionEngineSectionTests, AStoredPreferenceTheMenuDoesNotOfferShowsNoEntry) {
    // Stored before the first showSection, because that call creates the state that reads the
    // preference.
    harness.preferences.setTranscriptionEnginePreference(QStringLiteral("Dantrel Cloud"));
    showSection(false);
    EXPECT_EQ(harness.state->enginePreference(), Preference::dantrel);
    // A QComboBox index of -1 means that no entry is selected. Falling back to the first entry
    // would show Automatic although the state holds another engine.
    EXPECT_EQ(section->enginePicker().currentIndex(), -1);
    EXPECT_FALSE(entries().contains(QStringLiteral("Dantrel Cloud")));
    EXPECT_EQ(text("currentEngineSummary"), harness.state->currentEngineSummary());
    EXPECT_EQ(footer(), harness.state->enginePreferenceDetail());
    choose(QStringLiteral("Whisper"));
    EXPECT_EQ(harness.state->enginePreference(), Preference::whisper);

    // A preference set elsewhere shows at once; garbage reads as Automatic.
    harness.state->setEnginePreference(Preference::deepgram);
    // Checked straight after the setter with no event processing in between, so the picker must
    // follow the state synchronously.
    EXPECT_EQ(chosen(), QStringLiteral("Deepgram"));
    // The section goes first because it was built over the state destroyed on the next line. With
    // the state gone, showSection creates a new one that reads the preference stored here.
    section.reset();
    harness.state.reset();
    harness.preferences.setTranscriptionEnginePreference(QStringLiteral("Turbo Engine"));
    showSection();
    EXPECT_EQ(chosen(), toRawValue(harness.state->enginePreference()));

    // Parakeet stays shown with its card on a machine that does not offer it.
    harness.state->setEnginePreference(Preference::parakeet);
    // The preference was set while Parakeet was on offer. Rebuilding the section without it must
    // leave the preference alone, so the picker has no entry for it but the card remains.
    showSection(false);
    EXPECT_EQ(section->enginePicker().currentIndex(), -1);
    EXPECT_TRUE(shows("parakeetDivider"));
    EXPECT_TRUE(shows("parakeetEngineCard"));
}

TEST_F(TranscriptionEngineSectionTests, TheAutomaticNoteFollowsTheDownloadedWhisperModels) {
    showSection();
    EXPECT_TRUE(shows("automaticFootnote"));
    EXPECT_EQ(text("automaticFootnote"),
              QStringLiteral("Automatic needs a local voice quality profile before dictation on "
                             "this computer."));
    harness.placeModel(QStringLiteral("ggml-tiny"));
    // The rescan makes the manager notice the placed file. The section is not rebuilt, so the new
    // note shows that it listens to the manager.
    harness.rescan();
    EXPECT_EQ(text("automaticFootnote"),
              QStringLiteral("Automatic is using the local engine on this computer."));
    EXPECT_EQ(text("currentEngineSummary"), QStringLiteral("Whisper · Tiny"));
    EXPECT_EQ(footer(),
              QStringLiteral("Dantrel uses Whisper with the local model installed on this "
                             "computer."));
    EXPECT_TRUE(shows("sectionFooter"));
    // A downloaded Parakeet model changes nothing here.
    parakeet.placeEmptyFiles();
    EXPECT_EQ(text("automaticFootnote"),
              QStringLiteral("Automatic is using the local engine on this computer."));
}

TEST_F(TranscriptionEngineSectionTests, TheAutomaticNoteNeverCallsAModelThatWouldNotLoadInUse) {
    const WhisperModel small = *WhisperModelCatalog::model(QStringLiteral("ggml-small"));
    // The hub serves 4096 filler bytes under the model's file name, so the later download has
    // something to fetch without leaving this machine.
    dantrel::test::LoopbackModelHub hub(
        std::map<std::string, std::string>{{small.name.toStdString(), std::string(4096, 'x')}});
    harness.useModelHub(hub.base("slow"));
    harness.placeBrokenModel(small.id);
    harness.rescan();
    // The failed load is what marks the model as damaged, as the next assertion confirms. It has
    // to happen before the section is shown, because the first note is expected to report the
    // damage already.
    EXPECT_THROW(dantrel::test::runTask(harness.modelManager->loadModel(small)), WhisperError);
    ASSERT_TRUE(harness.modelManager->isDamaged(small));

    showSection();
    EXPECT_EQ(text("automaticFootnote"),
              QStringLiteral("The downloaded file of Small is damaged, so nothing can be "
                             "transcribed. Download it again."));
    QPushButton& fix = section->localModelFixButton();
    // An assertion that stops the test, since the click further down makes sense only on a button
    // the user can see.
    ASSERT_TRUE(fix.isVisibleTo(section.get()));
    EXPECT_EQ(fix.text(), QStringLiteral("Download again"));
    // The note above says what is wrong and the button fixes it: the footer
    // claims no model in use, nor repeats the fix.
    EXPECT_FALSE(shows("sectionFooter")) << footer().toStdString();
    screenshot(QStringLiteral("automatic-model-damaged"));

    // The fix fetches that model again; while it comes the note says so.
    fix.click();
    // The click returns before the download has begun. Waiting until the manager lists progress
    // for this model makes sure that the next checks see the downloading state.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return harness.modelManager->downloadProgress().contains(small.id); }));
    EXPECT_TRUE(text("automaticFootnote")
                    .startsWith(QStringLiteral("Dictation can start once Small has downloaded")))
        << text("automaticFootnote").toStdString();
    EXPECT_FALSE(fix.isVisibleTo(section.get()));
    EXPECT_FALSE(shows("sectionFooter")) << footer().toStdString();
    // The hub is local to this test while the manager belongs to the fixture and outlives it, so
    // the download is ended before the hub goes away.
    harness.modelManager->cancelDownload(small);

    // Pinned to Whisper, the section leaves the fix to the model list.
    choose(QStringLiteral("Whisper"));
    // The model is still not usable at this point. What hides the note and the button is the
    // change from Automatic to a pinned engine.
    EXPECT_FALSE(shows("automaticFootnote"));
    EXPECT_FALSE(fix.isVisibleTo(section.get()));
    EXPECT_TRUE(shows("sectionFooter"));
    EXPECT_EQ(footer(), QStringLiteral("Whisper is pinned until you change it."));
}

TEST_F(TranscriptionEngineSectionTests, ParakeetShowsItsWarningUntilTheModelIsThereAndItsCard) {
    showSection();
    EXPECT_FALSE(shows("parakeetDivider"));
    EXPECT_FALSE(shows("parakeetWarning"));
    EXPECT_FALSE(shows("parakeetEngineCard"));

    choose(QStringLiteral("Parakeet"));
    EXPECT_TRUE(shows("parakeetDivider"));
    EXPECT_TRUE(shows("parakeetWarning"));
    EXPECT_TRUE(shows("parakeetEngineCard"));
    // The warning is a symbol label and not a VLLabel, so the text helper can't be used for it.
    const auto* warning =
        section->findChild<VLSymbolLabel*>(QStringLiteral("parakeetWarningLabel"));
    EXPECT_EQ(warning->symbol(), QStringLiteral("exclamationmark.circle.fill"));
    EXPECT_EQ(warning->text(),
              QStringLiteral("Parakeet needs its TorchScript model before it can transcribe. "
                             "Download it below — a one-time ~600 MB download for on-device CPU "
                             "dictation."));
    EXPECT_EQ(section->parakeetCard().shownCase(), ParakeetModelState::Case::notDownloaded);
    EXPECT_FALSE(shows("automaticFootnote"));
    screenshot(QStringLiteral("parakeet-not-downloaded"));

    // The download ends: the warning goes, the card shows the model ready.
    parakeet.package->holdFetches();
    // Fetches were held just before this click. Without that the download could finish before the
    // test has seen the card in its downloading case.
    section->parakeetCard().findChild<QPushButton*>(QStringLiteral("downloadModelButton"))->click();
    // Waits until the package has been asked for the download, then the loop below runs events
    // until the card shows it.
    parakeet.package->waitForDownloadCalls(1);
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] {
        return section->parakeetCard().shownCase() == ParakeetModelState::Case::downloading;
    }));
    // A running download doesn't remove the warning; it stays until the model is ready.
    EXPECT_TRUE(shows("parakeetWarning"));
    parakeet.package->releaseFetches();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return parakeet.manager().state() == ParakeetModelState::ready(); }));
    // Read as soon as the manager reports ready, so the warning must be updated together with that
    // state and not on a later pass of the event loop.
    EXPECT_FALSE(shows("parakeetWarning"));
    EXPECT_TRUE(shows("parakeetEngineCard"));
    screenshot(QStringLiteral("parakeet-ready"));

    choose(QStringLiteral("Whisper"));
    EXPECT_FALSE(shows("parakeetEngineCard"));
    EXPECT_FALSE(shows("parakeetDivider"));
}

// The catalogue picks the widget by what the page provides: the real section when there is an
// application state, a placeholder when there is none. The casts look at the type that was really
// built.
TEST_F(TranscriptionEngineSectionTests, TheStandardCatalogueBuildsItOnlyOverAnApplicationState) {
    harness.makeState();
    const test::RootViewServices services;
    SettingsPageEnvironment page{.appState = harness.state.get(),
                                 .services = &services.views(),
                                 .modelManager = harness.modelManager.get()};
    const SettingsSectionRegistry& catalogue = SettingsSectionCatalog::standard();
    const QString name = SettingsSectionName::transcriptionEngine;
    std::unique_ptr<QWidget> made = catalogue.make(name, {page, SettingsWindowTab::voiceSetup, {}});
    EXPECT_NE(dynamic_cast<TranscriptionEngineSection*>(made.get()), nullptr);
    // Only the state is taken away, while services and model manager stay set, so the placeholder
    // can have no other cause.
    page.appState = nullptr;
    made = catalogue.make(name, {page, SettingsWindowTab::voiceSetup, {}});
    EXPECT_NE(dynamic_cast<SettingsSectionPlaceholder*>(made.get()), nullptr);
}

} // namespace
} // namespace velmora
