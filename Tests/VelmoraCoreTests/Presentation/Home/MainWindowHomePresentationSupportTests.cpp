/*
 * Pins the texts, icons and tones of the home screen: the record button, the readiness list, the
 * mode guide and the line describing the active mode. The functions under test take their whole
 * state as arguments, such as recording phase, permissions, backend and mode, and return values to
 * compare. The record button and readiness tests share one hotkey string, and the mode tests build
 * user modes with customMode. Most comparisons cover whole values, so a changed icon or tone fails
 * just like a changed word.
 */
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Presentation/Home/MainWindowHomePresentationSupport.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace Home = MainWindowHomePresentationSupport;
using enum CaptureActivity;
using enum PermissionStatus;
using MainWindowTone::primary;
using MainWindowTone::success;
using MainWindowTone::warning;

// Appears inside the idle button's subtitle and as the value of the granted hotkey item, so both
// must show the text passed in.
const QString hotkey = QStringLiteral("Alt+Space");

TEST(MainWindowHomePresentationSupport, RecordButtonFollowsTheRecordingPhase) {
    struct Case {
        CaptureActivity state;
        MainWindowRecordButtonPresentation expected;
    };
    // Kept apart from the table because three phases expect it, and the check without keyboard
    // access reuses its help text.
    const MainWindowRecordButtonPresentation start{
        QStringLiteral("Start recording"), QStringLiteral("Or hold Alt+Space anywhere."),
        QStringLiteral("mic.circle.fill"),
        QStringLiteral("Hold to record (push-to-talk) or tap to toggle recording"), primary};
    // The phases in progress differ in tone: starting, paused and processing warn, while recording
    // uses the error tone. That tone marks the live recording and has nothing to do with the error
    // phase, which looks like idle.
    const Case cases[] = {
        {starting,
         {QStringLiteral("Starting recording\u2026"), QStringLiteral("Preparing the microphone."),
          QStringLiteral("stop.circle.fill"), QStringLiteral("Cancel recording startup"), warning}},
        {recording,
         {QStringLiteral("Stop recording"), QStringLiteral("Tap once to stop and transcribe."),
          QStringLiteral("stop.circle.fill"), QStringLiteral("Stop recording and transcribe"),
          MainWindowTone::error}},
        {paused,
         {QStringLiteral("Recording paused"),
          QStringLiteral("Recording is paused. Resume or stop from the pill."),
          QStringLiteral("pause.circle.fill"), QStringLiteral("Resume recording"), warning}},
        {processing,
         {QStringLiteral("Cancel transcription"),
          QStringLiteral("Tap to stop processing immediately."),
          QStringLiteral("xmark.circle.fill"), QStringLiteral("Cancel transcription"), warning}},
        // A finished or failed dictation reads exactly like idle.
        {idle, start},
        {complete, start},
        {CaptureActivity::error, start},
    };
    for (const Case& c : cases) {
        // Prints the phase as a number, because the rows have no name of their own.
        SCOPED_TRACE(static_cast<int>(c.state));
        EXPECT_EQ(Home::recordButtonPresentation(c.state, true, hotkey), c.expected);
    }

    // Without Input Monitoring the idle line points at it; the help text
    // stays the push-to-talk sentence. Other phases ignore it.
    const auto withoutHotkey = Home::recordButtonPresentation(idle, false, hotkey);
    // The subtitle must drop the hotkey hint here, as holding the keys would do nothing without
    // that access.
    EXPECT_EQ(withoutHotkey.subtitle,
              QStringLiteral("Start here. Add keyboard access for the global hotkey."));
    EXPECT_EQ(withoutHotkey.helpText, start.helpText);
    // Compares two results with each other, so it holds whatever the wording for the recording
    // phase is.
    EXPECT_EQ(Home::recordButtonPresentation(recording, false, hotkey),
              Home::recordButtonPresentation(recording, true, hotkey));
}

TEST(MainWindowHomePresentationSupport, ReadinessItemsCountOnlyGrantedPermissions) {
    // Each permission gets a different status other than granted, so one run shows that denied,
    // not determined and restricted lead to a warning. The engine has neither a model name nor a
    // usable model.
    const auto allMissing =
        Home::readinessItems({denied, notDetermined, restricted}, hotkey,
                             TranscriptionBackend::parakeet, std::nullopt, false);
    // The order matters: microphone, paste, hotkey, engine. The checks below pick items by
    // position. Paste reads "Clipboard only" instead of "Needs access", because text can still be
    // copied without that permission.
    const QList<MainWindowHomeStatusItem> expected{
        {QStringLiteral("Microphone"), QStringLiteral("Needs access"), QStringLiteral("mic.fill"),
         warning},
        {QStringLiteral("Paste"), QStringLiteral("Clipboard only"),
         QStringLiteral("cursorarrow.rays"), warning},
        {QStringLiteral("Hotkey"), QStringLiteral("Needs access"), QStringLiteral("keyboard"),
         warning},
        {QStringLiteral("Engine"), QStringLiteral("Parakeet \u00B7 Not ready"),
         QStringLiteral("waveform.path.ecg"), warning},
    };
    EXPECT_EQ(allMissing, expected);

    // Restricted and not determined read like denied.
    for (const PermissionStatus status : {notDetermined, restricted}) {
        // Looks at the microphone item alone. The other permissions are granted and the backend is
        // a cloud one, which shows that the item depends on its own status and nothing else.
        EXPECT_EQ(Home::readinessItems({status, granted, granted}, hotkey,
                                       TranscriptionBackend::cloudGroq, std::nullopt, false)
                      .front(),
                  expected.front());
    }

    const auto granted3 =
        Home::readinessItems({granted, granted, granted}, hotkey,
                             TranscriptionBackend::whisperLocal, QStringLiteral("Small"), true);
    EXPECT_EQ(granted3[0].value, QStringLiteral("Allowed"));
    EXPECT_EQ(granted3[1].value, QStringLiteral("Ready"));
    // Once access is granted, the item shows the key combination itself in place of a status word.
    EXPECT_EQ(granted3[2].value, hotkey);
    // Covers the three permission items only; the engine item at index 3 uses another tone and is
    // checked below.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(granted3[i].tone, success);
    }
    // A usable local engine gets the primary tone, not success, and its value joins the engine and
    // model names. Compare Parakeet above, where having no usable model gives "Not ready" and a
    // warning.
    EXPECT_EQ(granted3[3], (MainWindowHomeStatusItem{
                               QStringLiteral("Engine"), QStringLiteral("Whisper \u00B7 Small"),
                               QStringLiteral("waveform.path.ecg"), primary}));
}

TEST(MainWindowHomePresentationSupport, EngineItemNamesTheModelOnlyForLocalEngines) {
    struct Case {
        TranscriptionBackend backend;
        const char* value;
        const char* icon;
    };
    // None of these backends runs a local model, so the value is the backend's name alone. The
    // platform recognizer keeps its own icon, while the cloud ones share the network icon.
    const Case cases[] = {
        {TranscriptionBackend::appleSpeech, "Platform Recognizer (unavailable)", "apple.logo"},
        {TranscriptionBackend::cloudOpenAI, "OpenAI", "network"},
        {TranscriptionBackend::cloudDeepgram, "Deepgram", "network"},
        {TranscriptionBackend::cloudGroq, "Groq", "network"},
        {TranscriptionBackend::dantrelCloud, "Dantrel Cloud", "network"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // A model name passed and no usable model change nothing here.
        const auto engine = Home::readinessItems({granted, granted, granted}, hotkey, c.backend,
                                                 QStringLiteral("Balanced"), false)
                                .back();
        EXPECT_EQ(engine.value, QString::fromUtf8(c.value));
        EXPECT_EQ(engine.iconName, QString::fromUtf8(c.icon));
        // The tone stays primary although the call says that no model is usable; for a local
        // engine the same argument leads to a warning.
        EXPECT_EQ(engine.tone, primary);
    }
}

// Copies a built-in mode so that the remaining fields are filled in, then gives it a fresh id and
// clears the built-in flag. Both changes are needed: with the old id a lookup by identifier would
// still take it for the built-in voice mode.
TranscriptionMode customMode(bool aiEnabled) {
    TranscriptionMode mode = BuiltInModes::voice();
    mode.id = QUuid::createUuid();
    mode.isBuiltIn = false;
    mode.aiEnabled = aiEnabled;
    return mode;
}

TEST(MainWindowHomePresentationSupport, GuideDescribesBuiltInModesByIdentifier) {
    // The order has to follow BuiltInModes::allBuiltIn, since the lists are compared as a whole. A
    // new built-in mode therefore needs its description added here at the matching position.
    const QStringList expected{
        QStringLiteral("Raw transcription \u2014 no AI, no changes"),
        QStringLiteral("Cleans text locally and adds AI refinement when available"),
        QStringLiteral("Formats as a professional email with greeting"),
        QStringLiteral("Keeps it casual and brief for messaging apps"),
        QStringLiteral("Structures your thoughts as bullet points"),
        QStringLiteral("Rewrites selected text with your voice instruction"),
        QStringLiteral("Turns voice into Linux commands \u2014 open apps, search, run scripts"),
        QStringLiteral("Translates your speech into another language"),
    };
    QStringList described;
    for (const TranscriptionMode& mode : BuiltInModes::allBuiltIn()) {
        described << Home::modeGuideDescription(mode);
    }
    EXPECT_EQ(described, expected);

    // A user's mode that borrows a built-in name is still a custom mode.
    TranscriptionMode lookalike = customMode(true);
    // Only the name matches the email mode; the id is new. A lookup by name would return the email
    // description here.
    lookalike.name = BuiltInModes::email().name;
    EXPECT_EQ(Home::modeGuideDescription(lookalike), QStringLiteral("Custom AI-enhanced mode"));
    // With AI switched off the custom text changes, so aiEnabled is what tells the two custom
    // descriptions apart.
    EXPECT_EQ(Home::modeGuideDescription(customMode(false)),
              QStringLiteral("Custom transcription mode"));
}

TEST(MainWindowHomePresentationSupport, ContextLineJoinsThePartsThatApply) {
    // The smart mode with live preview switched on and local Whisper as backend brings in the
    // preview part. It has no translation part, and no gap is left for it.
    TranscriptionMode builtInAI = BuiltInModes::smart();
    EXPECT_EQ(
        Home::activeModeContextDescription(builtInAI, true, TranscriptionBackend::whisperLocal),
        QStringLiteral("AI-enhanced \u2022 Built-in \u2022 Live preview"));

    TranscriptionMode translating = customMode(false);
    // The code "fr" is shown as the language name after an arrow. AI is off in this mode, so the
    // line still starts with "Raw transcription" even though it translates. Live preview is
    // switched on but left out, as the backend is a cloud one.
    translating.outputLanguage = QStringLiteral("fr");
    EXPECT_EQ(
        Home::activeModeContextDescription(translating, true, TranscriptionBackend::cloudOpenAI),
        QStringLiteral("Raw transcription \u2022 Custom \u2022 \u2192 French"));

    // Live preview needs local Whisper; Parakeet streams nothing here.
    const QString plain = Home::activeModeContextDescription(BuiltInModes::voice(), true,
                                                             TranscriptionBackend::parakeet);
    EXPECT_EQ(plain, QStringLiteral("Raw transcription \u2022 Built-in"));
    // Together with the next check this states the joining rule apart from the wording: a part
    // that does not apply must take its separator with it, at the start as well as in the middle.
    EXPECT_FALSE(plain.startsWith(QStringLiteral(" \u2022")));
    EXPECT_FALSE(plain.contains(QStringLiteral("\u2022 \u2022")));
}

} // namespace
} // namespace velmora
