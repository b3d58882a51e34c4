#include "Design/ComponentTestSupport.h"
#include "Models/AppStateHarness.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Views/RecordingPill/RecordingPillDismissButton.h"
#include "Velmora/Views/RecordingPill/RecordingPillErrorContent.h"
#include "Velmora/Views/RecordingPill/RecordingPillView.h"

#include <QApplication>
#include <QLayout>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// A failed dictation on a pill over a real application state, in either
// style.
class RecordingPillErrorContentTests : public ::testing::TestWithParam<const char*> {
protected:
    RecordingPillErrorContentTests() {
        view.resize(400, 200);
        view.show();
    }

    RecordingPillView::Settings settings() {
        RecordingPillView::Settings result;
        result.clock = &harness.clock;
        result.revealFile = [](const std::filesystem::path&) {
        };
        result.displayStyleRaw = [] {
            return QString::fromLatin1(GetParam());
        };
        result.onOpenSettingsTab = [this](SettingsWindowTab tab,
                                          std::optional<SettingsWindowSectionTarget> section) {
            openedSettings.emplace_back(tab, section);
        };
        result.onOpenMainTab = [this](MainWindowTab tab) {
            openedTabs.push_back(tab);
        };
        return result;
    }

    RecordingPillErrorContent& fail(const RecordingFailure& failure) {
        state.setRecordingState(RecordingState::error(failure));
        QApplication::processEvents();
        return *view.errorContent();
    }

    test::DesignSystemScope design;
    test::AppStateHarness harness;
    AppState& state = harness.makeState();
    std::vector<std::pair<SettingsWindowTab, std::optional<SettingsWindowSectionTarget>>>
        openedSettings;
    std::vector<MainWindowTab> openedTabs;
    RecordingPillView view{state, settings()};
};

TEST_P(RecordingPillErrorContentTests, EachFailureShowsItsHeaderAndRecovery) {
    struct Case {
        RecordingFailure failure;
        const char* title;
        const char* symbol;
        const char* recovery; // nullptr: no recovery button
        std::optional<SettingsWindowTab> settingsTab;
    };
    const Case cases[] = {
        {RecordingFailure::noSpeechDetected(), "No speech detected", "waveform.badge.minus",
         nullptr, std::nullopt},
        {RecordingFailure::networkUnavailable(), "Transcription Failed",
         "exclamationmark.triangle.fill", "Open Dictation Settings", SettingsWindowTab::voiceSetup},
        {RecordingFailure::startFailed(QStringLiteral("CURRENT INPUT DEVICE lost")),
         "Transcription Failed", "exclamationmark.triangle.fill", "Open Audio Devices",
         SettingsWindowTab::audio},
        {RecordingFailure::startFailed(QStringLiteral("device busy")), "Transcription Failed",
         "exclamationmark.triangle.fill", nullptr, std::nullopt},
        {RecordingFailure::microphonePermissionRequired(), "Transcription Failed",
         "exclamationmark.triangle.fill", "Open Permissions", SettingsWindowTab::advanced},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.failure.message().toStdString());
        openedSettings.clear();
        RecordingPillErrorContent& card = fail(example.failure);
        EXPECT_EQ(view.currentContent(), &card);
        EXPECT_EQ(card.titleLabel()->text(), QString::fromUtf8(example.title));
        EXPECT_EQ(RecordingPillErrorContent::headerSymbol(example.failure),
                  QString::fromLatin1(example.symbol));
        EXPECT_EQ(card.message()->fullText(), example.failure.message());
        EXPECT_TRUE(card.retryButton()->isVisibleTo(&card));
        EXPECT_EQ(card.dismissButton()->accessibleName(), QStringLiteral("Dismiss error"));
        EXPECT_EQ(card.recoveryButton()->isVisibleTo(&card), example.recovery != nullptr);
        if (example.recovery != nullptr) {
            EXPECT_EQ(card.recoveryButton()->text(), QString::fromUtf8(example.recovery));
            card.recoveryButton()->click();
            ASSERT_EQ(openedSettings.size(), 1U);
            EXPECT_EQ(openedSettings.front().first, *example.settingsTab);
            EXPECT_EQ(view.currentContent(), &card); // stays while the window opens
        }
    }
}

TEST_P(RecordingPillErrorContentTests, ARecoveryNamingAMainWindowTabOpensIt) {
    RecordingRecoveryAction action;
    action.title = QStringLiteral("Open Transcripts");
    action.mainWindowTab = MainWindowTab::history;
    RecordingPillErrorContent& card =
        fail(RecordingFailure::generic(QStringLiteral("The file could not be read."), action));
    card.recoveryButton()->click();
    EXPECT_EQ(openedTabs, std::vector<MainWindowTab>{MainWindowTab::history});
    EXPECT_TRUE(openedSettings.empty());
}

TEST_P(RecordingPillErrorContentTests, LongExplanationsStopAtTheStylesLineLimit) {
    const bool notch = QString::fromLatin1(GetParam()) == u"notch";
    QString message;
    for (int index = 0; index < 60; ++index) {
        message += QStringLiteral("reason%1 ").arg(index);
    }
    RecordingPillErrorContent& card =
        fail(RecordingFailure::generic(message.trimmed(), std::nullopt));
    EXPECT_EQ(card.message()->lineLimit(), notch ? 3 : 4);
    EXPECT_TRUE(card.message()->text().endsWith(QChar(0x2026)));
    EXPECT_TRUE(card.message()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    const QMargins padding = card.layout()->contentsMargins();
    EXPECT_EQ(padding, notch ? QMargins(12, 12, 12, 12) : QMargins(16, 8, 16, 8));
    dantrel::test::saveScreenshot(
        view, QStringLiteral("RecordingPill-%1-error-long").arg(QString::fromLatin1(GetParam())));
}

TEST_P(RecordingPillErrorContentTests, CloseReturnsToIdleAndRetryStartsAgain) {
    RecordingPillErrorContent& card = fail(RecordingFailure::networkUnavailable());
    dantrel::test::saveScreenshot(
        view, QStringLiteral("RecordingPill-%1-error").arg(QString::fromLatin1(GetParam())));
    card.dismissButton()->click();
    EXPECT_EQ(state.recordingState(), RecordingState::idle());

    fail(RecordingFailure::noSpeechDetected());
    dantrel::test::saveScreenshot(
        view,
        QStringLiteral("RecordingPill-%1-error-nospeech").arg(QString::fromLatin1(GetParam())));
    view.errorContent()->retryButton()->click();
    EXPECT_NE(state.recordingState(), RecordingState::error(RecordingFailure::noSpeechDetected()));
    state.cancelRecording(true);
}

TEST_P(RecordingPillErrorContentTests, TheHotkeyWithNoEngineAsksToSetOneUpWithoutRetry) {
    // No model on this computer, no cloud key: the start is refused.
    state.startRecording();
    QApplication::processEvents();
    ASSERT_EQ(state.recordingState().stateCase(), RecordingState::Case::error);
    RecordingPillErrorContent& card = *view.errorContent();
    ASSERT_EQ(view.currentContent(), &card);

    EXPECT_EQ(card.titleLabel()->text(), QStringLiteral("Set up a voice engine to dictate"));
    EXPECT_EQ(card.message()->fullText(),
              QStringLiteral("Nothing can be transcribed until a speech model is on this "
                             "computer. Download Small (466 MB) to dictate, also offline."));
    EXPECT_FALSE(card.message()->fullText().contains(QStringLiteral("whisper.cpp")));
    EXPECT_FALSE(card.retryButton()->isVisibleTo(&card));
    for (const RecordingPillAccessibilityActions::Action& action : view.accessibilityActions()) {
        EXPECT_NE(action.handler, RecordingPillAccessibilityActions::Handler::retry);
    }
    dantrel::test::saveScreenshot(
        view,
        QStringLiteral("RecordingPill-%1-set-up-engine").arg(QString::fromLatin1(GetParam())));

    ASSERT_TRUE(card.recoveryButton()->isVisibleTo(&card));
    EXPECT_EQ(card.recoveryButton()->text(), QStringLiteral("Open Dictation Settings"));
    card.recoveryButton()->click();
    ASSERT_EQ(openedSettings.size(), 1U);
    EXPECT_EQ(openedSettings.front().first, SettingsWindowTab::voiceSetup);

    // The same card after a real failure offers Retry again.
    RecordingPillErrorContent& failed = fail(RecordingFailure::networkUnavailable());
    EXPECT_EQ(failed.titleLabel()->text(), QStringLiteral("Transcription Failed"));
    EXPECT_TRUE(failed.retryButton()->isVisibleTo(&failed));
}

INSTANTIATE_TEST_SUITE_P(Styles, RecordingPillErrorContentTests,
                         ::testing::Values("panel", "notch"));

} // namespace
} // namespace velmora
