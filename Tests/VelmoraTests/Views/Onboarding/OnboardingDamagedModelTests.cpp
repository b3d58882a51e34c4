// Onboarding with a Whisper model file that would not load, as the home
// already knows it: a few bytes of garbage under Small's name, the real
// whisper.cpp engine and the test microphone. No step calls the engine
// ready, the test dictation's failure offers the download again, and
// skipping the test leads to a last step that says nothing can transcribe.

#include "OnboardingViewFixture.h"
#include "Support/EventLoopWait.h"
#include "Support/PulseTestDevices.h"
#include "Support/RunTask.h"
#include "Velmora/Views/Onboarding/ModelOptionCard.h"
#include "Velmora/Views/Onboarding/OnboardingEngineStep.h"
#include "Velmora/Views/Onboarding/Verification/VerificationFailureContent.h"
#include "VelmoraCore/Engines/Whisper/WhisperError.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"

namespace velmora {
namespace onboardingDamagedModelTests {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using Case = RecordingState::Case;

constexpr int engineStep = 3;

class OnboardingDamagedModelTest : public test::OnboardingViewFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(harness.useMicrophone(microphone.microphoneName()));
        tone = QString::fromStdString(harness.toneFile(QStringLiteral("tone"), 1.0).string());
        realInputDevices = true;
        harness.placeBrokenModel(small.id);
        harness.rescan();
        harness.modelManager->selectModel(small);
        // The home tried it first and found it damaged.
        EXPECT_THROW(dantrel::test::runTask(harness.modelManager->loadModel(small)), WhisperError);
        ASSERT_TRUE(harness.modelManager->isDamaged(small));
    }

    // Starts the test from the footer and, once it records, speaks and
    // stops it; waits for the end either way.
    void dictate() {
        primary().click();
        ASSERT_TRUE(runEventLoopUntil([&] {
            const Case phase = state().recordingState().stateCase();
            return phase == Case::recording || phase == Case::error;
        }));
        if (state().recordingState().stateCase() == Case::recording) {
            microphone.play(tone);
            primary().click();
            ASSERT_TRUE(runEventLoopUntil(
                [&] {
                    const Case phase = state().recordingState().stateCase();
                    return phase == Case::complete || phase == Case::error;
                },
                30s));
        }
        settle();
    }

    QString title() const { return text("onboardingStepTitle"); }

    const WhisperModel small = WhisperModelCatalog::firstRunStarterModel();
    dantrel::test::PulseTestDevices microphone;
    QString tone;
};

TEST_F(OnboardingDamagedModelTest, NoStepCallsItReadyAndEachOffersTheDownloadAgain) {
    open();
    goTo(engineStep);
    const auto& automatic = find<OnboardingEngineStep>("onboardingEngineStep")->automaticCard();
    EXPECT_EQ(automatic.subtitle(), QStringLiteral("Small would not load"));
    EXPECT_FALSE(shown("onboardingModelDownloaded")) << "no green tick";
    EXPECT_EQ(find<QPushButton>("onboardingModelDownloadButton")->text(),
              QStringLiteral("Download again"));
    screenshot(QStringLiteral("onboarding-damaged-engine-step"));

    // On as a user who will not wait for the download.
    goTo(5);
    ASSERT_EQ(view->currentStepKind(), Step::verification);
    ASSERT_NO_FATAL_FAILURE(dictate());
    ASSERT_EQ(state().recordingState().stateCase(), Case::error);
    const auto* failure = find<VerificationFailureContent>("verificationFailureContent");
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->isVisibleTo(view.get()));
    EXPECT_FALSE(view->state().hasVerifiedFirstDictation());
    ASSERT_TRUE(shown("verificationFixButton")) << "the failure offers its fix";
    EXPECT_EQ(failure->fixButton().text(), QStringLiteral("Download again"));
    screenshot(QStringLiteral("onboarding-damaged-test-failed"));

    find<QPushButton>("onboardingSkipButton")->click();
    settle();
    ASSERT_EQ(view->currentStepKind(), Step::ready);
    EXPECT_NE(title(), QStringLiteral("You're all set!"));
    EXPECT_EQ(title(), QStringLiteral("Nothing can transcribe yet"));
    EXPECT_TRUE(text("onboardingStepBody").contains(QStringLiteral("is damaged")));
    EXPECT_EQ(primaryLabel(), QStringLiteral("Download again"));
    screenshot(QStringLiteral("onboarding-damaged-ready-step"));

    pressPrimary();
    ASSERT_TRUE(runEventLoopUntil([&] { return hub.requests() == 1; }))
        << "the last step's button downloads the model again";
    settle();
    EXPECT_EQ(primaryLabel(), QStringLiteral("Downloading model…"));
    EXPECT_FALSE(primary().isEnabled());
    EXPECT_EQ(completions, 0) << "onboarding does not end claiming an engine";
}

// The fix from the failed test itself downloads the model again.
TEST_F(OnboardingDamagedModelTest, TheFailedTestsFixDownloadsTheModelAgain) {
    open();
    goTo(5);
    ASSERT_NO_FATAL_FAILURE(dictate());
    ASSERT_TRUE(shown("verificationFixButton"));
    find<QPushButton>("verificationFixButton")->click();
    ASSERT_TRUE(runEventLoopUntil([&] { return hub.requests() == 1; }));
    EXPECT_TRUE(harness.modelManager->downloadProgress().contains(small.id));
    settle();
    EXPECT_FALSE(shown("verificationFixButton")) << "nothing more to press while it downloads";
}

} // namespace onboardingDamagedModelTests
} // namespace velmora
