// The tray popover driven through its widgets over a real application state,
// a permissions manager over scripted system answers, the modes over the
// test settings and a model manager fed by a loopback model hub. Each main
// state is also saved as a picture under build/screenshots/.
#include "Models/AppStateHarness.h"
#include "Support/EventLoopWait.h"
#include "Support/LoopbackModelHub.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/CopyFeedbackController.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLPalette.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Views/MenuBar/MenuBarAttentionBanner.h"
#include "Velmora/Views/MenuBar/MenuBarPopover.h"
#include "Velmora/Views/MenuBar/MenuBarPulseDot.h"
#include "Velmora/Views/MenuBar/MenuBarRecordCard.h"
#include "Velmora/Views/MenuBar/MenuBarResultCard.h"
#include "Velmora/Views/MenuBar/MenuBarView.h"
#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/Dictation/RecordingState.h"
#include "VelmoraCore/Engines/Selection/LocalModelProfile.h"
#include "VelmoraCore/Engines/Selection/WhisperLanguageCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Permissions/PermissionPollingPolicy.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Permissions/SystemSettingsOpener.h"
#include "VelmoraCore/Presentation/MenuBarPresentationSupport.h"
#include "VelmoraCoreTests/Permissions/ScriptedPermissionSystem.h"
#include "Views/Layout/LayoutAudit.h"

#include <QAbstractButton>
#include <QDir>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using dantrel::test::saveScreenshot;

// The same profile goes to the view and to the catalog call in the download test, so both arrive
// at the same recommended model on whatever computer the tests run.
const SystemCapabilityProfile machine{.isAppleSilicon = true, .memoryGB = 8, .logicalCPUCount = 8};

// The install context used by default. It raises no install warning, so a banner in a test comes
// from what that test changed.
AppInstallContext installedCopy() {
    return AppInstallContext(QStringLiteral("/usr/bin/dantrel"), QDir::homePath(),
                             CodeSignatureStability::unknown());
}

// Holds a real popover over scripted surroundings. A test changes the application state or the
// scripted permission system, lets the manager read it again by syncAll or by moving the clock,
// and then reads the widgets by their object names. Button callbacks only append to calls_ or
// revealed_, so a click never opens a window or ends the program.
class MenuBarViewTest : public testing::Test {
protected:
    // Starts from full readiness: all three permissions granted and one model on disk. Each banner
    // test then takes one thing away. The rescan comes after the file is placed, so that the model
    // manager finds it.
    MenuBarViewTest() {
        system_->microphone = MicrophoneAuthorization::authorized;
        system_->accessibility = true;
        system_->listenEvents = true;
        harness_.placeModel(QStringLiteral("ggml-base"));
        harness_.rescan();
    }

    // The check sits here because a fatal gtest assertion returns from its function with a value,
    // which a constructor does not allow.
    void SetUp() override { ASSERT_TRUE(hubFolder_.isValid()); }

    // The popover as the application builds it, over an install context.
    void open(AppInstallContext install = installedCopy(), bool reduceMotion = false) {
        // The previous popover goes first: it reads the manager it was built on.
        view_ = nullptr;
        popover_.reset();
        // The new manager shares the scripted system and the clock with the one before, so answers
        // set earlier still hold. The install context is passed here before it is moved into the
        // view's services further down.
        permissions_ = std::make_unique<PermissionsManager>(harness_.defaults, install, system_,
                                                            harness_.clock);
        // Only the recording state is reset. The application state itself outlives the popover, so
        // a last transcription set before this call is still there for the new view.
        state().setRecordingState(RecordingState::idle());
        popover_ = std::make_unique<MenuBarPopover>();
        // Palette and style sheet are set on the popover, and the widgets inside take them over
        // from their parent.
        popover_->setPalette(VLPalette::dark());
        popover_->setStyleSheet(VLStyleSheet::build());
        popover_->setContent(std::make_unique<MenuBarView>(
            state(),
            MenuBarView::Services{
                .modelManager = *harness_.modelManager,
                .permissions = *permissions_,
                .modeManager = *harness_.modes,
                .installContext = std::move(install),
                .clock = harness_.clock,
                .reduceMotion = reduceMotion,
                .pasteboard = harness_.pasteboard,
                .revealFile =
                    [this](const std::filesystem::path& file) { revealed_.push_back(file); },
                .machine = machine,
            },
            MenuBarView::Actions{
                .onRecord = [this] { calls_.push_back("record"); },
                .onResumeRecording = [this] { calls_.push_back("resume"); },
                .onOpenApp = [this] { calls_.push_back("open app"); },
                .onOpenAudioDevices = [this] { calls_.push_back("audio devices"); },
                .onOpenSettings = [this] { calls_.push_back("settings"); },
                .requestTermination = [this] { calls_.push_back("terminate"); },
            }));
        // The popover now owns the view, so this is only a borrowed pointer; it is valid until the
        // popover is reset.
        view_ = popover_->findChild<MenuBarView*>();
        resize();
        popover_->show();
    }

    // Sized as the application sizes it for what it shows now.
    void resize() {
        // The height depends on the readiness and on whether there is a last text, so it has to be
        // worked out again after either changes.
        popover_->setContentHeight(MenuBarPresentationSupport::popoverHeight(
            view_->workspaceReadiness(), !state().lastTranscription().isEmpty()));
    }

    // Creates the state on the first call and returns that same object afterwards, so references
    // to it stay good across several open() calls.
    AppState& state() { return harness_.state ? *harness_.state : harness_.makeState(); }

    // Searches the whole tree below the popover. Both the name and the type have to match;
    // otherwise the result is null.
    template <typename T = QWidget>
    T* find(const char* name) const {
        return popover_->findChild<T*>(QString::fromLatin1(name));
    }

    // Asks whether the widget would be visible if the popover were, so a closed popover does not
    // turn the answer to false. A widget hidden by itself or by a parent in between counts as not
    // shown, and so does one that does not exist.
    bool shows(const char* name) const {
        const QWidget* widget = find(name);
        return widget != nullptr && widget->isVisibleTo(popover_.get());
    }

    // The titles of the action area's buttons, in order.
    QStringList actionTitles() const {
        QStringList titles;
        const QWidget* area = find("actionArea");
        // The order is that of the object tree, not of the position on screen. Buttons that exist
        // but are hidden are left out.
        for (const auto* button : area->findChildren<QPushButton*>()) {
            if (button->isVisibleTo(popover_.get())) {
                titles.append(button->text());
            }
        }
        return titles;
    }

    // The label has to exist: the result of find is used without a null check.
    QString bannerStatus() const { return find<VLSymbolLabel>("attentionStatus")->text(); }
    QString bannerSymbol() const { return find<VLSymbolLabel>("attentionStatus")->symbol(); }

    // Every shown control lies inside the popover and none covers another.
    void expectTidyLayout() const {
        // Collects name and rectangle of each visible label, button and progress bar, then
        // compares them pairwise. Plain container widgets are left out, since they lie under their
        // contents by design.
        std::vector<std::pair<QString, QRect>> controls;
        for (const QWidget* child : popover_->findChildren<QWidget*>()) {
            const bool control = qobject_cast<const QLabel*>(child) != nullptr ||
                                 qobject_cast<const QAbstractButton*>(child) != nullptr ||
                                 qobject_cast<const QProgressBar*>(child) != nullptr;
            if (control && child->isVisibleTo(popover_.get())) {
                // Geometry is relative to the direct parent, so each corner is mapped to the
                // popover first; only then can controls from different cards be compared.
                controls.emplace_back(
                    child->objectName(),
                    QRect(child->mapTo(popover_.get(), QPoint(0, 0)), child->size()));
            }
        }
        const QRect inside(QPoint(0, 0), popover_->size());
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const auto& [name, place] = controls[i];
            EXPECT_TRUE(inside.contains(place)) << name.toStdString() << " leaves the popover";
            // Starting after i visits each pair once and never compares a control with itself:
            // three controls give (0,1), (0,2) and (1,2).
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                // Rectangles alone cannot tell a label on its card from a label over a neighbour,
                // so the widgets are looked up again by name to see whether one contains the
                // other.
                const QWidget* a = find(controls[i].first.toLatin1().constData());
                const QWidget* b = find(controls[j].first.toLatin1().constData());
                // The card's own texts sit on the card.
                if (a != nullptr && b != nullptr && (a->isAncestorOf(b) || b->isAncestorOf(a))) {
                    continue;
                }
                // Controls that only touch are fine: a QRect at x 0 with width 10 covers pixels 0
                // to 9 and does not intersect one that starts at 10.
                EXPECT_FALSE(place.intersects(controls[j].second))
                    << name.toStdString() << " covers " << controls[j].first.toStdString();
            }
        }
    }

    // Saves the picture and checks the look in one step, so each state that is pictured is also
    // tested for overlaps and for the findings of the layout audit. The resize comes first because
    // the test has usually just changed what is shown.
    void screenshot(const char* name) {
        resize();
        QCoreApplication::processEvents();
        // The popover is a window of its own: the X server may still report
        // the size it had before the resize, and the layout follows each
        // report. The look is judged once the last one has come.
        EXPECT_TRUE(runEventLoopUntil([this] {
            return popover_->size() == popover_->maximumSize();
        })) << name
            << ": the popover stays " << popover_->height() << " px high, not "
            << popover_->maximumHeight();
        EXPECT_TRUE(saveScreenshot(*popover_, QString::fromLatin1(name)));
        expectTidyLayout();
        const QStringList findings = test::LayoutAudit::findings(*popover_);
        EXPECT_TRUE(findings.isEmpty()) << name << ": " << findings.join(u'\n').toStdString();
    }

    // Members are destroyed in reverse order, so the popover below goes before the permissions
    // manager and the harness whose objects its view refers to. Keep that order when adding
    // members.
    test::AppStateHarness harness_;
    // Shared with each permissions manager that open() builds; changing a field here changes what
    // the next reading returns.
    std::shared_ptr<test::ScriptedPermissionSystem> system_ =
        std::make_shared<test::ScriptedPermissionSystem>();
    std::unique_ptr<PermissionsManager> permissions_;
    QTemporaryDir hubFolder_;
    std::unique_ptr<MenuBarPopover> popover_;
    // Belongs to popover_ and is cleared before the popover is replaced.
    MenuBarView* view_ = nullptr;
    // The names of the callbacks that ran, in order. Tests that press several buttons clear it
    // between rounds.
    std::vector<std::string> calls_;
    std::vector<std::filesystem::path> revealed_;
};

// One card serves all states, so the table gives for each state the look of the card and the
// callback its click has to reach. Only paused leads to resume; the other states share the record
// callback, also where the title speaks of stopping or cancelling.
TEST_F(MenuBarViewTest, TheRecordCardFollowsEveryRecordingState) {
    open();
    auto* card = find<MenuBarRecordCard>("recordButton");
    ASSERT_NE(card, nullptr);
    struct Case {
        const char* screenshot;
        RecordingState recording;
        // A stage replaces the usual detail of processing: without one the card says "Finishing
        // transcription…", with "Polishing with AI…" it shows that text, and the title is the same
        // both times.
        std::optional<QString> stage;
        QString title;
        QColor accent;
        // The detail shown instead of the mode picker and the hotkey.
        std::optional<QString> detail;
        bool dot;
        const char* pressing;
    };
    // Rows without a picture name share their look with an earlier row or differ from it only in
    // the detail text.
    const Case cases[] = {
        {"menu-bar-idle",
         RecordingState::idle(),
         {},
         "Start recording",
         VLColor::primary(),
         {},
         false,
         "record"},
        {"menu-bar-starting",
         RecordingState::starting(),
         {},
         "Preparing microphone…",
         VLColor::warning(),
         "Tap to cancel",
         false,
         "record"},
        {"menu-bar-recording",
         RecordingState::recording(),
         {},
         "Stop recording",
         VLColor::error(),
         "Listening · Tap to stop",
         true,
         "record"},
        {"menu-bar-paused",
         RecordingState::paused(),
         {},
         "Resume recording",
         VLColor::warning(),
         "Paused · Tap to resume",
         false,
         "resume"},
        {"menu-bar-processing",
         RecordingState::processing(),
         {},
         "Cancel transcription",
         VLColor::warning(),
         "Finishing transcription…",
         false,
         "record"},
        {nullptr, RecordingState::processing(), "Polishing with AI…", "Cancel transcription",
         VLColor::warning(), "Polishing with AI…", false, "record"},
        {nullptr,
         RecordingState::complete(),
         {},
         "Start recording",
         VLColor::primary(),
         {},
         false,
         "record"},
        {nullptr,
         RecordingState::error(RecordingFailure::noAudioRecorded()),
         {},
         "Start recording",
         VLColor::primary(),
         {},
         false,
         "record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // Set in every round, also when empty, so the stage of one row does not carry over into
        // the next.
        state().setProcessingStage(c.stage);
        state().setRecordingState(c.recording);
        EXPECT_EQ(find<QLabel>("recordTitle")->text(), c.title);
        // The title elides, but none of these is long enough to need it:
        // "Preparing microphone…" reads whole.
        const QLabel& title = *find<QLabel>("recordTitle");
        // Compares the full width of the text with the room inside the label; a wider text would
        // be cut with an ellipsis.
        EXPECT_LE(QFontMetrics(title.font()).horizontalAdvance(title.text()),
                  title.contentsRect().width());
        EXPECT_EQ(card->accent(), c.accent);
        EXPECT_EQ(shows("recordDetail"), c.detail.has_value());
        if (c.detail) {
            EXPECT_EQ(find<QLabel>("recordDetail")->text(), *c.detail);
        }
        // Detail on one side, mode picker and hotkey on the other, take the same place, so exactly
        // one side is shown.
        EXPECT_EQ(shows("modePicker"), !c.detail.has_value());
        EXPECT_EQ(shows("recordHotkey"), !c.detail.has_value());
        EXPECT_EQ(shows("recordingPulseDot"), c.dot);
        EXPECT_FALSE(card->accessibleName().isEmpty());
        // Cleared first, so the comparison below sees this press alone. The click leaves the
        // recording state as it is, because the callback only notes its name.
        calls_.clear();
        card->click();
        EXPECT_EQ(calls_, std::vector<std::string>{c.pressing});
        if (c.screenshot != nullptr) {
            screenshot(c.screenshot);
        }
    }
}

// The popover is built anew for each setting because reduced motion is handed over when the view
// is made.
TEST_F(MenuBarViewTest, TheRecordingDotPulsesUnlessMotionIsReduced) {
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduced motion" : "full motion");
        open(installedCopy(), reduceMotion);
        state().setRecordingState(RecordingState::recording());
        auto* dot = find<MenuBarPulseDot>("recordingPulseDot");
        ASSERT_TRUE(runEventLoopUntil([&] { return dot->isVisible(); }));
        // The animation runs on the harness clock, so this moves it exactly 400 ms on, however
        // slow the computer is. With reduced motion all three expectations below turn to false.
        harness_.clock.advance(400ms);
        EXPECT_EQ(dot->isPulsing(), !reduceMotion);
        EXPECT_EQ(dot->scale() > 1.0, !reduceMotion);
        EXPECT_EQ(dot->opacity() < 1.0, !reduceMotion);
    }
}

TEST_F(MenuBarViewTest, TheLastResultShowsItsSummaryAndHidesWhenEmpty) {
    open();
    EXPECT_FALSE(shows("lastResultCard"));
    // A successful insert hides the popover, so a popover that is still visible shows that nothing
    // was inserted.
    view_->insertLastTranscription();
    EXPECT_TRUE(popover_->isVisible()) << "an empty text inserts nothing";

    state().setCompletionTitle(QStringLiteral("Inserted"));
    // A detail of white space alone must not leave an empty part or a stray separator in the
    // summary.
    state().setCompletionDetail(QStringLiteral("   \n"));
    state().setLastDetectedLanguage(QStringLiteral("de"));
    state().setLastTranscription(
        QStringLiteral("Send the revised budget to Priya before Thursday and ask whether it."));
    ASSERT_TRUE(shows("lastResultCard"));
    // Lets the entrance of the card finish, so that the picture below shows it at rest.
    harness_.clock.advance(1s);
    // The text above has 12 words, counted from "Send" to "it.", and the language code is shown in
    // capitals after its flag.
    const QString expected =
        QStringLiteral("Inserted · 12 words · %1 DE").arg(WhisperLanguageCatalog::flag("de"));
    EXPECT_EQ(find<QLabel>("resultSummary")->text(), expected);
    screenshot("menu-bar-last-result");

    // A code without a flag of its own falls back to the flag used for auto but still shows as XX.
    // The detail now has content and follows as a fourth part.
    state().setLastDetectedLanguage(QStringLiteral("xx"));
    state().setCompletionDetail(QStringLiteral("Copied because focus moved"));
    EXPECT_EQ(find<QLabel>("resultSummary")->text(),
              QStringLiteral("Inserted · 12 words · %1 XX · Copied because focus moved")
                  .arg(WhisperLanguageCatalog::flag(QStringLiteral("auto"))));

    state().setLastTranscription(QString());
    // The card stays visible while it fades out, so the clock has to move before it can count as
    // hidden.
    harness_.clock.advance(1s);
    EXPECT_FALSE(shows("lastResultCard"));
}

// Each text strains the layout in another way: very many short words, one word of 5,000 letters
// with no place to break, and right-to-left scripts mixed with joined emoji.
TEST_F(MenuBarViewTest, LongRightToLeftAndEmojiTextsKeepThePopoverNarrow) {
    open();
    QStringList words;
    for (int i = 0; i < 10'000; ++i) {
        words.append(QStringLiteral("word%1").arg(i));
    }
    const QString texts[] = {
        words.join(u' '),
        QString(5'000, u'w'),
        QStringLiteral("مرحبا بالعالم هذا نص طويل من اليمين إلى اليسار 🎉🎉🎉 "
                       "👩‍👩‍👧‍👦 "
                       "שלום "
                       "עולם ")
            .repeated(20),
    };
    const char* names[] = {"menu-bar-ten-thousand-words", "menu-bar-one-long-word",
                           "menu-bar-right-to-left-emoji"};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(names[i]);
        state().setLastTranscription(texts[i]);
        // Without this the picture would catch the card halfway through its entrance.
        harness_.clock.advance(1s);
        screenshot(names[i]);
        // The width is fixed: a long text may be cut, but it must not widen the popover.
        EXPECT_EQ(popover_->size().width(), MenuBarView::contentWidth);
        const auto* text = find<QLabel>("lastTranscriptionText");
        // The label may be as high as its allowed number of lines, with 4 pixels to spare for
        // rounding and margins.
        EXPECT_LE(text->height(),
                  MenuBarResultCard::lineLimit * text->fontMetrics().lineSpacing() + 4);
        // The right edge is mapped to the popover, since the label's own coordinates say nothing
        // about where the card puts it.
        EXPECT_LE(text->mapTo(popover_.get(), QPoint(text->width(), 0)).x(),
                  MenuBarView::contentWidth);
    }
}

TEST_F(MenuBarViewTest, CopyShowsItsLookForOneAndAHalfSecondsFromTheLastCopy) {
    open();
    state().setLastTranscription(QStringLiteral("Copy me"));
    auto* copy = find<QToolButton>("copyButton");
    copy->click();
    // Read from the pasteboard handed to the view by open().
    EXPECT_EQ(harness_.pasteboard->string(), QStringLiteral("Copy me"));
    EXPECT_TRUE(view_->copyFeedback().copied());
    EXPECT_EQ(copy->toolTip(), QStringLiteral("Copied!"));

    // The second copy comes 1 s after the first. One second later the first interval of 1.5 s
    // would be over, yet the look must still be there. Another 600 ms make 1.6 s since the second
    // copy, and then it must be gone.
    harness_.clock.advance(1s);
    copy->click();
    harness_.clock.advance(1s);
    EXPECT_TRUE(view_->copyFeedback().copied()) << "a new copy restarts the interval";
    harness_.clock.advance(600ms);
    EXPECT_FALSE(view_->copyFeedback().copied());
    EXPECT_EQ(copy->toolTip(), QStringLiteral("Copy to clipboard"));

    // Closing the popover drops the pending reset: the look is still there
    // when it opens again.
    copy->click();
    harness_.clock.advance(500ms);
    popover_->close();
    harness_.clock.advance(5s);
    popover_->show();
    EXPECT_TRUE(view_->copyFeedback().copied());
    EXPECT_EQ(copy->toolTip(), QStringLiteral("Copied!"));
}

TEST_F(MenuBarViewTest, TheModePickerListsEveryModeAndSwitchesTheActiveOne) {
    open();
    ModeManager& modes = *harness_.modes;
    auto* picker = find<QToolButton>("modePicker");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->text(), modes.activeMode().name);
    EXPECT_EQ(picker->accessibleName(), QStringLiteral("Mode: ") + modes.activeMode().name);
    // The test switches to index 1 below, so it needs at least two modes.
    ASSERT_GE(modes.modes().size(), 2);

    // Asks the menu again on each call instead of keeping a list, so the checks after a switch
    // also hold if the menu has been filled anew.
    const auto actions = [&] {
        return picker->menu()->actions();
    };
    ASSERT_EQ(actions().size(), modes.modes().size());
    for (qsizetype i = 0; i < modes.modes().size(); ++i) {
        EXPECT_EQ(actions()[i]->text(), modes.modes()[i].name);
        // The icon is the mark of the active mode: one entry has it and the others have none.
        EXPECT_EQ(!actions()[i]->icon().isNull(), modes.modes()[i].id == modes.activeModeId());
    }

    // A copy, so the expected id and name do not depend on the manager's list after the switch.
    const TranscriptionMode second = modes.modes()[1];
    actions()[1]->trigger();
    EXPECT_EQ(modes.activeModeId(), second.id);
    EXPECT_EQ(picker->text(), second.name);
    EXPECT_EQ(picker->accessibleName(), QStringLiteral("Mode: ") + second.name);
    // A second manager over reopened settings can know the choice only if it was written to them.
    EXPECT_EQ(ModeManager(harness_.reopenedSettings()).activeModeId(), second.id)
        << "the choice is stored";
    // Choosing the active mode again keeps it active; the entry does not toggle off.
    actions()[1]->trigger();
    EXPECT_EQ(modes.activeModeId(), second.id);
    EXPECT_FALSE(actions()[1]->icon().isNull());
    EXPECT_TRUE(actions()[0]->icon().isNull());
}

TEST_F(MenuBarViewTest, TheBannerNamesWhatNeedsAttentionAndOffersItsFixes) {
    open();
    EXPECT_FALSE(shows("attentionBanner")) << "fully ready";

    // The microphone refused while the popover is open: it redraws in place.
    system_->microphone = MicrophoneAuthorization::denied;
    // Changing the scripted answer alone does nothing. The manager has to read it, here at once
    // instead of at its next poll.
    permissions_->syncAll();
    ASSERT_TRUE(shows("attentionBanner"));
    EXPECT_EQ(bannerSymbol(), QStringLiteral("hand.raised"));
    EXPECT_EQ(bannerStatus(), QStringLiteral("Needs microphone access"));
    EXPECT_EQ(actionTitles(), QStringList({"Allow microphone"}));
    // The style sheet chooses the button's look by this property.
    EXPECT_EQ(find<QPushButton>("allowMicrophoneButton")->property("vlButton"),
              QStringLiteral("prominent"));
    screenshot("menu-bar-banner-microphone");

    // While a recording runs the status is the activity; the fixes stay.
    state().setRecordingState(RecordingState::recording());
    // The activity takes over the text of the banner, but not its reason to be there.
    EXPECT_EQ(bannerStatus(), QStringLiteral("Recording"));
    EXPECT_EQ(actionTitles(), QStringList({"Allow microphone"}));
    state().setRecordingState(RecordingState::idle());

    // Granted, the banner goes.
    system_->microphone = MicrophoneAuthorization::authorized;
    permissions_->syncAll();
    EXPECT_FALSE(shows("attentionBanner"));
}

// With no sound server, granting the microphone could not help, so the banner names the server and
// has no button. Once the server is back and the microphone is authorized, the banner leaves by
// itself.
TEST_F(MenuBarViewTest, WithoutASoundServerTheBannerNamesItAndOffersNoPermission) {
    open();
    system_->microphone = MicrophoneAuthorization::noSoundServer;
    permissions_->syncAll();
    ASSERT_TRUE(shows("attentionBanner"));
    EXPECT_EQ(bannerStatus(), QStringLiteral("The sound server is not running (PulseAudio or "
                                             "PipeWire): start it, then try again"));
    EXPECT_TRUE(actionTitles().isEmpty());
    // The button must not exist at all; a hidden one would fail here.
    EXPECT_EQ(find<QPushButton>("allowMicrophoneButton"), nullptr);
    screenshot("menu-bar-banner-no-sound-server");

    system_->microphone = MicrophoneAuthorization::authorized;
    permissions_->syncAll();
    EXPECT_FALSE(shows("attentionBanner"));
}

TEST_F(MenuBarViewTest, OptionalUpgradesOfferEveryPermissionNotGrantedAndFollowTheAnswers) {
    open();
    // The microphone stays authorized, so the workspace still counts as ready and the banner only
    // suggests upgrades, with its own symbol.
    system_->accessibility = false;
    system_->listenEvents = false;
    permissions_->syncAll();
    ASSERT_TRUE(shows("attentionBanner"));
    EXPECT_EQ(bannerSymbol(), QStringLiteral("arrow.up.circle"));
    EXPECT_EQ(bannerStatus(), QStringLiteral("Ready with optional upgrades"));
    EXPECT_EQ(actionTitles(), QStringList({"Enable paste access", "Enable global hotkey"}));
    screenshot("menu-bar-banner-optional");

    // Asked once and still refused: the button leads to the settings pane.
    find<QPushButton>("requestAccessibilityButton")->click();
    // The first press puts the question to the system. The scripted system still says no, so the
    // permission moves from not asked to refused, and the button changes its title and its object
    // name with it.
    EXPECT_EQ(system_->accessibilityPrompts, 1);
    // The answer comes back through the event loop, so the new titles have to be waited for.
    ASSERT_TRUE(runEventLoopUntil([&] {
        return actionTitles() ==
               QStringList({"Open paste access settings", "Enable global hotkey"});
    }));
    find<QPushButton>("openAccessibilitySettingsButton")->click();
    // The settings button opens the pane and does not ask again; the list holds this one entry.
    EXPECT_EQ(system_->openedAnchors,
              std::vector<QString>{SystemSettingsOpener::Anchors::accessibility});

    find<QPushButton>("requestInputMonitoringButton")->click();
    // The hotkey permission takes the same path on its own, while the paste access button keeps
    // its settings form.
    EXPECT_EQ(system_->listenEventRequests, 1);
    ASSERT_TRUE(runEventLoopUntil([&] {
        return actionTitles() ==
               QStringList({"Open paste access settings", "Open keyboard access settings"});
    }));
    find<QPushButton>("openInputMonitoringSettingsButton")->click();
    EXPECT_EQ(system_->openedAnchors.back(), SystemSettingsOpener::Anchors::inputMonitoring);

    // Granted meanwhile in the system settings: the next reading redraws the
    // banner without that button, then without the banner.
    system_->listenEvents = true;
    // No syncAll here: moving the clock by one interval makes the manager's own poll read the
    // changed answer.
    harness_.clock.advance(PermissionPollingPolicy::statusPollInterval);
    EXPECT_EQ(actionTitles(), QStringList({"Open paste access settings"}));
    EXPECT_EQ(bannerStatus(), QStringLiteral("Ready with optional upgrades"));
    system_->accessibility = true;
    harness_.clock.advance(PermissionPollingPolicy::statusPollInterval);
    EXPECT_FALSE(shows("attentionBanner"));
}

// A microphone that was never asked for, one that was denied and one that is restricted all get
// the same button, and pressing it asks the system each time. The banner may change only when the
// answer arrives.
TEST_F(MenuBarViewTest, AllowMicrophoneAsksTheSystemAndTheAnswerRedrawsTheBanner) {
    for (const MicrophoneAuthorization refused :
         {MicrophoneAuthorization::notDetermined, MicrophoneAuthorization::denied,
          MicrophoneAuthorization::restricted}) {
        SCOPED_TRACE(static_cast<int>(refused));
        system_->microphone = refused;
        // The scripted system outlives the popover, so its counter has to start from zero again
        // for each round.
        system_->microphoneRequests = 0;
        open();
        ASSERT_TRUE(shows("attentionBanner"));
        EXPECT_EQ(actionTitles(), QStringList({"Allow microphone"}));

        find<QPushButton>("allowMicrophoneButton")->click();
        // The request reaches the system through the event loop, not within the click.
        ASSERT_TRUE(runEventLoopUntil([&] { return system_->microphoneRequests == 1; }));
        EXPECT_TRUE(permissions_->isRequestingPermission());
        // Still waiting for the answer: the banner stays as it was.
        EXPECT_EQ(actionTitles(), QStringList({"Allow microphone"}));

        // Until this call the request stays open, which is what lets the test look at the banner
        // in between.
        system_->answerMicrophonePrompt(true);
        ASSERT_TRUE(runEventLoopUntil([&] { return !shows("attentionBanner"); }));
        EXPECT_FALSE(permissions_->isRequestingPermission());
    }

    // Refused at the prompt: the button stays and asks again.
    system_->microphone = MicrophoneAuthorization::notDetermined;
    system_->microphoneRequests = 0;
    open();
    find<QPushButton>("allowMicrophoneButton")->click();
    ASSERT_TRUE(runEventLoopUntil([&] { return system_->microphoneRequests == 1; }));
    system_->answerMicrophonePrompt(false);
    // Waits for the end of the request instead of a change in the banner, because after a refusal
    // the banner looks the same as before.
    ASSERT_TRUE(runEventLoopUntil([&] { return !permissions_->isRequestingPermission(); }));
    EXPECT_EQ(bannerStatus(), QStringLiteral("Needs microphone access"));
    EXPECT_EQ(actionTitles(), QStringList({"Allow microphone"}));
}

// Both motion settings expect the same growth here, unlike the recording dot and the result card.
TEST_F(MenuBarViewTest, TheRecordCardSwellsSlightlyUnderThePointer) {
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduced motion" : "full motion");
        open(installedCopy(), reduceMotion);
        auto* card = find<MenuBarRecordCard>("recordButton");
        const QColor resting = card->fillColor();
        const QPointF inside = QRectF(card->rect()).center();
        // The event is made by hand, so the test needs no real pointer. Its positions are the
        // card's centre in local and in global coordinates.
        QEnterEvent enter(inside, inside, card->mapToGlobal(inside));
        QCoreApplication::sendEvent(card, &enter);
        EXPECT_TRUE(card->isHovered());
        EXPECT_NE(card->fillColor(), resting);
        // The fill changes at once, but the scale follows the clock, which has not moved yet.
        EXPECT_EQ(card->scale(), 1.0) << "the swelling starts from rest";
        // After 100 ms the card has begun to grow; one more second is enough for it to reach its
        // end value.
        harness_.clock.advance(100ms);
        EXPECT_GT(card->scale(), 1.0);
        harness_.clock.advance(1s);
        EXPECT_DOUBLE_EQ(card->scale(), MenuBarRecordCard::hoveredScale);
        screenshot(reduceMotion ? nullptr : "menu-bar-record-hovered");

        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(card, &leave);
        EXPECT_FALSE(card->isHovered());
        EXPECT_EQ(card->fillColor(), resting);
        // The way back is animated as well, so the scale is back at 1 only after the clock has
        // moved.
        harness_.clock.advance(1s);
        EXPECT_DOUBLE_EQ(card->scale(), 1.0);
    }
}

// Follows one card through its whole life: hidden, coming in, at rest, fading out and hidden
// again. Opacity changes under both settings; only the sliding depends on reduced motion.
TEST_F(MenuBarViewTest, TheResultCardRisesAsItFadesInOrOnlyFadesWithReducedMotion) {
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduced motion" : "full motion");
        open(installedCopy(), reduceMotion);
        auto* card = find<MenuBarResultCard>("lastResultCard");
        ASSERT_FALSE(shows("lastResultCard"));

        state().setLastTranscription(QStringLiteral("Arrives from below"));
        // The card needs more height than the popover had without a text.
        resize();
        ASSERT_TRUE(shows("lastResultCard"));
        // Zero at first, because the text was set without moving the clock since.
        EXPECT_EQ(card->entrance(), 0.0);
        // A time inside the animation, where the value has to lie strictly between its two ends.
        harness_.clock.advance(120ms);
        EXPECT_GT(card->entrance(), 0.0);
        EXPECT_LT(card->entrance(), 1.0);
        EXPECT_EQ(card->slideOffset() > 0.0, !reduceMotion);
        harness_.clock.advance(2s);
        EXPECT_DOUBLE_EQ(card->entrance(), 1.0);
        EXPECT_EQ(card->slideOffset(), 0.0);
        EXPECT_FALSE(card->testAttribute(Qt::WA_TransparentForMouseEvents));

        // Leaving, it stays until it has faded out, and takes no clicks.
        state().setLastTranscription(QString());
        EXPECT_TRUE(shows("lastResultCard"));
        // The card is still on screen, but its text is already gone from the state, so presses
        // have to pass through it.
        EXPECT_TRUE(card->testAttribute(Qt::WA_TransparentForMouseEvents));
        harness_.clock.advance(120ms);
        EXPECT_LT(card->entrance(), 1.0);
        EXPECT_EQ(card->slideOffset() > 0.0, !reduceMotion);
        harness_.clock.advance(2s);
        EXPECT_FALSE(shows("lastResultCard"));

        // A popover built over a last text shows it at once.
        state().setLastTranscription(QStringLiteral("Already there"));
        // The state keeps its last text across open(), and the new view finds it already there, so
        // there is no arrival to animate.
        open(installedCopy(), reduceMotion);
        // The earlier pointer died with the previous popover and has to be looked up again.
        card = find<MenuBarResultCard>("lastResultCard");
        EXPECT_TRUE(shows("lastResultCard"));
        EXPECT_EQ(card->entrance(), 1.0);
        // Empties the text for the next round, which begins by expecting no card; open() would not
        // clear it.
        state().setLastTranscription(QString());
        harness_.clock.advance(2s);
    }
}

// Only a signature a caller gives can still make a copy unstable.
TEST_F(MenuBarViewTest, AnUnstableCopyRevealsTheInstalledAppOrElseTheRunningBuild) {
    // A path in the temporary folder stands for a build run from its own directory. Together with
    // the ad hoc signature it brings up the install warning.
    const QString build = QDir::tempPath() + QStringLiteral("/build/dantrel");
    open(AppInstallContext(build, QDir::homePath(), CodeSignatureStability::adHoc()));
    ASSERT_TRUE(shows("attentionBanner"));
    EXPECT_EQ(bannerSymbol(), QStringLiteral("shippingbox"));
    EXPECT_EQ(bannerStatus(), QStringLiteral("Use the installed app"));
    EXPECT_EQ(actionTitles(), QStringList({"Installed app", "Current build"}));
    screenshot("menu-bar-banner-install");

    find<QPushButton>("revealCurrentBuildButton")->click();
    // No installed copy on the test machine: the running build instead.
    find<QPushButton>("revealInstalledAppButton")->click();
    // Both presses are recorded, so the same path appears twice: once for the running build and
    // once for the installed app that falls back to it.
    EXPECT_EQ(revealed_,
              (std::vector<std::filesystem::path>{build.toStdString(), build.toStdString()}));
}

TEST_F(MenuBarViewTest, AMissingModelIsDownloadedWithItsProgressInTheBanner) {
    // The model the home and onboarding offer, with its size.
    const WhisperModel preferred = WhisperModelCatalog::recommendedFirstModel(machine);
    const QString profileName = WhisperModelCatalog::nameWithSize(preferred);
    // The hub offers a file under the model's name with 4096 bytes of the letter g: enough to show
    // progress, but not a model that can be loaded.
    dantrel::test::LoopbackModelHub hub(
        std::map<std::string, std::string>{{preferred.name.toStdString(), std::string(4096, 'g')}});
    WhisperModelManager::Environment environment;
    environment.defaults = harness_.defaults;
    environment.modelsDirectory = hubFolder_.filePath(QStringLiteral("Models"));
    environment.modelHubBase = hub.base("slow");
    // Reports 2 to the power of 40 bytes, which is 1 TiB, so the download does not depend on the
    // free space of the computer.
    environment.freeSpaceProbe = [](const QString&) {
        return std::optional<qint64>(qint64(1) << 40);
    };
    // A plain pointer to the harness's clock, which lives as long as the fixture and so outlasts
    // the manager.
    environment.clock = &harness_.clock;
    environment.machine = machine;
    // The popover's own manager, over an empty models folder.
    harness_.modelManager = std::make_unique<WhisperModelManager>(environment);
    // Called only after the manager has been replaced, because the view is given a reference to
    // the manager that exists at this moment.
    open();

    ASSERT_TRUE(shows("attentionBanner"));
    EXPECT_EQ(bannerSymbol(), QStringLiteral("arrow.down.circle"));
    EXPECT_EQ(bannerStatus(), QStringLiteral("Choose a Whisper model"));
    EXPECT_EQ(actionTitles(), QStringList({QStringLiteral("Download ") + profileName}));
    screenshot("menu-bar-banner-download");

    find<QPushButton>("downloadModelButton")->click();
    ASSERT_TRUE(runEventLoopUntil([&] { return shows("downloadProgress"); }));
    // Button and progress exclude each other, so a second download cannot be started from here.
    EXPECT_TRUE(actionTitles().isEmpty());
    EXPECT_EQ(find<QLabel>("downloadCaption")->text(),
              QStringLiteral("Downloading %1...").arg(profileName));
    // Waits for the first bytes, so that the picture shows a bar that has begun to fill.
    ASSERT_TRUE(
        runEventLoopUntil([&] { return find<QProgressBar>("downloadProgress")->value() > 0; }));
    screenshot("menu-bar-download-progress");

    // The hub's file is no real model: the download fails and the button
    // comes back.
    hub.release();
    // The failure has to lead back to the offer, so the user can try again without opening the
    // popover anew.
    ASSERT_TRUE(runEventLoopUntil([&] { return shows("downloadModelButton"); }));
    EXPECT_FALSE(shows("downloadProgress"));

    // A usable model ends the banner.
    QDir().mkpath(*environment.modelsDirectory);
    // Takes the model file that the constructor placed in the harness's folder. QFile::copy does
    // not create folders, so the target has to be made first.
    QFile::copy(QDir(harness_.folder.filePath(QStringLiteral("Models")))
                    .filePath(WhisperModelCatalog::model(QStringLiteral("ggml-base"))->name),
                QDir(*environment.modelsDirectory)
                    .filePath(WhisperModelCatalog::model(QStringLiteral("ggml-base"))->name));
    // The manager learns of the copied file only by this scan, and the open banner follows it
    // without being rebuilt.
    harness_.modelManager->loadAvailableModels();
    EXPECT_FALSE(shows("attentionBanner"));
}

TEST_F(MenuBarViewTest, TheBottomBarLeadsOnAndQuitAsksOnlyWhileACaptureRuns) {
    open();
    find<QAbstractButton>("openAppButton")->click();
    find<QAbstractButton>("audioDevicesButton")->click();
    find<QAbstractButton>("settingsButton")->click();
    // One list for all three presses, so the order is checked along with the names.
    EXPECT_EQ(calls_, (std::vector<std::string>{"open app", "audio devices", "settings"}));
    auto* quit = find<QPushButton>("quitButton");
    EXPECT_EQ(quit->toolTip(), QStringLiteral("Quit Dantrel"));

    struct Case {
        RecordingState recording;
        bool asks;
    };
    // A finished or failed recording has nothing left to lose and quits at once. The four states
    // from starting to processing still hold work that quitting would discard, so they ask.
    const Case cases[] = {
        {RecordingState::idle(), false},
        {RecordingState::complete(), false},
        {RecordingState::error(RecordingFailure::noAudioRecorded()), false},
        {RecordingState::starting(), true},
        {RecordingState::recording(), true},
        {RecordingState::paused(), true},
        {RecordingState::processing(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.recording.stateCase()));
        calls_.clear();
        // A round that asks closes the popover, so it is shown again for the next one.
        popover_->show();
        state().setRecordingState(c.recording);
        quit->click();
        if (!c.asks) {
            EXPECT_EQ(calls_, std::vector<std::string>{"terminate"});
            EXPECT_FALSE(view_->showsQuitConfirmation());
            continue;
        }
        // Nothing may end before the question is answered.
        EXPECT_TRUE(calls_.empty());
        ASSERT_TRUE(view_->showsQuitConfirmation());
        QMessageBox* box = view_->quitConfirmation();
        EXPECT_EQ(box->text(), QStringLiteral("Quit While Recording?"));
        EXPECT_EQ(box->informativeText(),
                  QStringLiteral("A recording is in progress. Quitting will discard the "
                                 "current recording."));
        // The question outlives the popup.
        EXPECT_FALSE(popover_->isVisible());
        ASSERT_TRUE(runEventLoopUntil([&] { return box->isVisible(); }));
        if (c.recording.stateCase() == RecordingState::Case::recording) {
            EXPECT_TRUE(saveScreenshot(*box, QStringLiteral("menu-bar-quit-question")));
        }
        // Only the processing round confirms; starting, recording and paused press cancel, so both
        // answers are covered by one table.
        const bool confirm = c.recording.stateCase() == RecordingState::Case::processing;
        box->findChild<QPushButton*>(confirm ? QStringLiteral("quitConfirmButton")
                                             : QStringLiteral("quitCancelButton"))
            ->click();
        EXPECT_FALSE(view_->showsQuitConfirmation());
        // Confirming leads to exactly one termination request, cancelling to none.
        EXPECT_EQ(calls_,
                  confirm ? std::vector<std::string>{"terminate"} : std::vector<std::string>{});
        // Neither answer touches the recording: the view only passes the request on, and after a
        // cancel the recording goes on as before.
        EXPECT_EQ(state().recordingState().stateCase(), c.recording.stateCase());
    }
}

} // namespace
} // namespace velmora
