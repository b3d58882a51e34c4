/*
 * Evaluates the setup summary from hand-built inputs and compares the resulting items and blocker
 * line with the exact text a user would read. Each test starts from inputsFor, whose inputs have
 * all three permissions granted, and then overrides just the fields it is about, so a failure
 * points at those fields. Engine, fallback and output are read by position, while the mode item is
 * looked up by its title. Wording changes in the summary therefore need matching changes in these
 * tables.
 */
#include "VelmoraCore/Presentation/Readiness/WorkspaceSetupSummary.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace workspaceSetupSummaryTests {

using enum TranscriptionBackend;
using Item = WorkspaceSetupSummary::Item;

// Shared by every readiness built here, so the install location and signature state stay constant
// and cannot explain a difference between two cases.
const AppInstallContext stableInstall("/usr/bin/dantrel", "/home/ada",
                                      CodeSignatureStability::unknown());

// Leaves permissions as the one varying input: no persistence issue, no local model demanded, a
// fixed install. The backend flags stay non-local even when a test selects Whisper or Parakeet, so
// the engine item has to get its answer from selectedBackend and the model names rather than from
// readiness.
WorkspaceReadiness readiness(PermissionSummary permissions) {
    return WorkspaceReadiness::evaluate({.permissionSummary = permissions,
                                         .installContext = stableInstall,
                                         .selectedBackendIsLocal = false,
                                         .selectedBackendRequiresLocalModel = false,
                                         .hasUsableLocalModel = false,
                                         .persistenceIssue = std::nullopt,
                                         .channel = AppDistributionChannel::direct});
}

// The values are, in order, whether this is the smart mode, its display name, whether AI
// enhancement is on, and its optional hint text. The mode cases below depend on that order.
const ActiveModeDescription smartMode{true, "Smart", true, std::nullopt};

// Baseline with no model names and no AI provider. Callers get their own copy and may change it
// freely before evaluating.
WorkspaceSetupSummary::Inputs inputsFor(TranscriptionBackend backend) {
    return {
        .readiness = readiness(
            {PermissionStatus::granted, PermissionStatus::granted, PermissionStatus::granted}),
        .selectedBackend = backend,
        .localModelName = std::nullopt,
        .cloudModelName = std::nullopt,
        .activeMode = smartMode,
        .resolvedAIProvider = std::nullopt,
        .isAIProviderReady = false,
        .outputDestination = WorkspaceOutputDestination::pasteAtCursor(),
        .fallbackBackendLabel = "Whisper",
    };
}

// Returns a copy of the first item with this title, so the result outlives the temporary summary
// that one caller passes in.
Item itemTitled(const WorkspaceSetupSummary& summary, const QString& title) {
    for (const Item& item : summary.items) {
        if (item.title == title) {
            return item;
        }
    }
    // Records a failure without ending the test, so the default item returned next is still
    // compared by the caller and the remaining cases still run.
    ADD_FAILURE() << "no item " << title.toStdString();
    return {};
}

// Holds both model names separately so that a case can fill the slot its backend does not use and
// show that the name is then ignored.
struct EngineCase {
    TranscriptionBackend backend;
    std::optional<QString> localModelName;
    std::optional<QString> cloudModelName;
    Item engine;
    QString fallbackValue;
};

// Local and cloud names are treated differently. The local name " Small " is shown untrimmed,
// giving "Whisper ·  Small " with its extra spaces, while the cloud name " gpt-4o-transcribe\n" is
// trimmed to "OpenAI · gpt-4o-transcribe". A blank cloud name such as "   " leaves plain "Groq",
// and an empty local name counts as no model, so Whisper asks for attention.
TEST(WorkspaceSetupSummaryTests, EngineAndFallbackFollowTheSelectedBackend) {
    const QString cloudDetail = "Cloud dictation is selected for live transcription.";
    const EngineCase cases[] = {
        {whisperLocal,
         std::nullopt,
         std::nullopt,
         {"Engine", "Whisper", "Download a local model to finish preparing Whisper.", true},
         "Current engine only"},
        {whisperLocal,
         "",
         std::nullopt,
         {"Engine", "Whisper", "Download a local model to finish preparing Whisper.", true},
         "Current engine only"},
        {whisperLocal,
         " Small ",
         std::nullopt,
         {"Engine", "Whisper ·  Small ", "On-device Whisper dictation is ready.", false},
         "Current engine only"},
        {parakeet,
         std::nullopt,
         std::nullopt,
         {"Engine", "Parakeet", "On-device Parakeet (TorchScript) dictation is selected.", false},
         "Current engine only"},
        {appleSpeech,
         std::nullopt,
         std::nullopt,
         {"Engine", "Platform Recognizer (unavailable)",
          "The platform speech recognizer is selected, but Linux has none. Choose Whisper or "
          "Parakeet to dictate on this computer.",
          true},
         "Current engine only"},
        {cloudOpenAI,
         " gpt-4o-transcribe\n",
         std::nullopt,
         {"Engine", "OpenAI", cloudDetail, false},
         "Whisper"},
        {cloudOpenAI,
         std::nullopt,
         " gpt-4o-transcribe\n",
         {"Engine", "OpenAI · gpt-4o-transcribe", cloudDetail, false},
         "Whisper"},
        {cloudDeepgram,
         std::nullopt,
         "nova-3",
         {"Engine", "Deepgram · nova-3", cloudDetail, false},
         "Whisper"},
        {cloudGroq, std::nullopt, "   ", {"Engine", "Groq", cloudDetail, false}, "Whisper"},
        {dantrelCloud,
         std::nullopt,
         std::nullopt,
         {"Engine", "Dantrel Cloud", cloudDetail, false},
         "Whisper"},
    };
    for (const EngineCase& testCase : cases) {
        SCOPED_TRACE(toRawValue(testCase.backend).toStdString());
        WorkspaceSetupSummary::Inputs inputs = inputsFor(testCase.backend);
        inputs.localModelName = testCase.localModelName;
        inputs.cloudModelName = testCase.cloudModelName;
        const WorkspaceSetupSummary summary = WorkspaceSetupSummary::evaluate(inputs);
        // Must be an ASSERT: it leaves the test before the indexing below could run past the end
        // of a shorter list.
        ASSERT_EQ(summary.items.size(), 4);
        EXPECT_EQ(summary.items[0], testCase.engine);
        EXPECT_EQ(summary.items[1].title, "Fallback");
        EXPECT_EQ(summary.items[1].value, testCase.fallbackValue);
        // The expected detail is chosen with the same isCloud classification for every row, so a
        // new backend needs to be classified there before its row can pass.
        EXPECT_EQ(summary.items[1].detail, isCloud(testCase.backend)
                                               ? "Used when the selected cloud engine is "
                                                 "unavailable."
                                               : "Your current dictation engine already runs "
                                                 "on-device.");
        // The fallback item stays calm even in rows where the engine item itself wants attention,
        // such as Whisper without a model.
        EXPECT_FALSE(summary.items[1].needsAttention);
    }
}

TEST(WorkspaceSetupSummaryTests, OutputShowsTheDestination) {
    // The file name given to runningNotes must reappear in the detail text, while the other two
    // destinations have fixed wording.
    const std::pair<WorkspaceOutputDestination, Item> cases[] = {
        {WorkspaceOutputDestination::runningNotes("Inbox.md"),
         {"Output", "Running Notes", "Appending to Inbox.md.", false}},
        {WorkspaceOutputDestination::pasteAtCursor(),
         {"Output", "Insert at Cursor",
          "Finished transcripts insert into the focused app when paste access is "
          "granted. Clipboard is the fallback.",
          false}},
        {WorkspaceOutputDestination::clipboard(),
         {"Output", "Clipboard", "Finished transcripts stay on the clipboard until you paste them.",
          false}},
    };
    for (const auto& [destination, expected] : cases) {
        WorkspaceSetupSummary::Inputs inputs = inputsFor(parakeet);
        inputs.outputDestination = destination;
        // Output is the third item for every destination; moving it in the summary breaks this
        // lookup.
        EXPECT_EQ(WorkspaceSetupSummary::evaluate(inputs).items[2], expected);
    }
}

// Provider and readiness are separate because a provider can be chosen yet not ready; the mode
// value then still names it, but the item asks for attention.
struct ModeCase {
    const char* name;
    ActiveModeDescription mode;
    std::optional<AIProvider> provider;
    bool providerReady;
    Item expected;
};

// For smart mode a missing provider is no problem: the text just drops the mention of AI
// refinement. For other modes with enhancement on, a missing provider shows "AI unavailable" and
// raises attention.
TEST(WorkspaceSetupSummaryTests, ModeDescribesWhatHappensAfterTranscription) {
    // The surrounding whitespace checks trimming: "  Keep it short.\n" must appear as "Keep it
    // short.", and hints that are blank after trimming give way to a standard sentence.
    const ActiveModeDescription email{false, "Email", true, "  Keep it short.\n"};
    // Enhancement is off here, so neither the hint text nor the ready provider in its case may
    // show up in the result.
    const ActiveModeDescription raw{false, "Dictation", false, "ignored"};
    const ModeCase cases[] = {
        {"smart with provider",
         smartMode,
         AIProvider::openAI,
         true,
         {"Mode", "Smart", "Smart cleans text locally and adds AI refinement when available.",
          false}},
        {"smart alone",
         smartMode,
         std::nullopt,
         false,
         {"Mode", "Smart", "Smart cleans text locally after transcription.", false}},
        {"smart with enhancement off",
         {true, "Smart", false, std::nullopt},
         std::nullopt,
         false,
         {"Mode", "Smart", "Smart cleans text locally after transcription.", false}},
        {"raw",
         raw,
         AIProvider::anthropic,
         true,
         {"Mode", "Dictation · Raw transcript", "No AI enhancement is applied after transcription.",
          false}},
        {"ready provider",
         email,
         AIProvider::groq,
         true,
         {"Mode", "Email · Groq (LLM)", "Keep it short.", false}},
        {"paused provider",
         email,
         AIProvider::groq,
         false,
         {"Mode", "Email · Groq (LLM)", "Keep it short.", true}},
        {"no provider, blank hints",
         {false, "Email", true, " \n "},
         std::nullopt,
         false,
         {"Mode", "Email · AI unavailable", "AI enhancement runs after transcription.", true}},
    };
    for (const ModeCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        WorkspaceSetupSummary::Inputs inputs = inputsFor(parakeet);
        inputs.activeMode = testCase.mode;
        inputs.resolvedAIProvider = testCase.provider;
        inputs.isAIProviderReady = testCase.providerReady;
        EXPECT_EQ(itemTitled(WorkspaceSetupSummary::evaluate(inputs), "Mode"), testCase.expected);
    }
}

// A missing microphone permission blocks recording and takes over the line, whereas missing paste
// or keyboard access is only listed as an optional upgrade, joined by commas.
TEST(WorkspaceSetupSummaryTests, TheBlockerNamesWhatStandsInTheWay) {
    using enum PermissionStatus;
    // Permissions are given in the order microphone, paste, keyboard. The third case shows that
    // notDetermined is reported just like denied, and full access gives no summary at all.
    const std::pair<PermissionSummary, std::optional<QString>> cases[] = {
        {{granted, granted, granted}, std::nullopt},
        {{granted, denied, granted}, "Optional upgrades: Paste Access"},
        {{granted, denied, notDetermined}, "Optional upgrades: Paste Access, Keyboard Access"},
        {{denied, granted, granted}, "Allow microphone to start recording"},
    };
    for (const auto& [permissions, expected] : cases) {
        WorkspaceSetupSummary::Inputs inputs = inputsFor(parakeet);
        inputs.readiness = readiness(permissions);
        EXPECT_EQ(WorkspaceSetupSummary::evaluate(inputs).blockerSummary, expected);
    }
}

} // namespace workspaceSetupSummaryTests
} // namespace
} // namespace velmora
