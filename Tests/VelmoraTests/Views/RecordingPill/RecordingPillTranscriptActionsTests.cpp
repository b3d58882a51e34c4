/*
 * Covers what the pill offers once a dictation is complete: the card with its text, copy and
 * insert, the menus tied to the Library record of that text, and showing its audio in the file
 * manager. Tests deliver a text through the AppState, trigger buttons or menu actions, and look at
 * the effects in the harness's pasteboard and Library and in the fixture's lists of opened tabs
 * and revealed files. The record is found by its text, so changing either the Library or the
 * delivered text changes the menu. Retranscription and the file manager request finish later and
 * need the event loop.
 */
#include "Design/ComponentTestSupport.h"
#include "Models/AppStateHarness.h"
#include "Support/EventLoopWait.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Views/RecordingPill/RecordingPillCompleteContent.h"
#include "Velmora/Views/RecordingPill/RecordingPillInlineStatus.h"
#include "Velmora/Views/RecordingPill/RecordingPillNotchCompleteContent.h"
#include "Velmora/Views/RecordingPill/RecordingPillOverflowButton.h"
#include "Velmora/Views/RecordingPill/RecordingPillTranscriptActions.h"
#include "Velmora/Views/RecordingPill/RecordingPillView.h"
#include "VelmoraCore/Dictation/CompletionSummary.h"
#include "VelmoraCore/Platform/Desktop/FileManagerReveal.h"
#include "VelmoraCore/Text/Insertion/TextInsertionFallbackReason.h"
#include "Views/FakeFileManager.h"
#include "Views/RecordingPill/GeneralPasteboardScope.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QUuid>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::runEventLoopUntil;
using test::FakeFileManager;

// The menu's item texts in order, "—" for a divider and "name ›" for a
// submenu.
QStringList itemTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            texts << QStringLiteral("—");
        } else if (action->menu() != nullptr) {
            texts << action->text() + QStringLiteral(" ›");
        } else {
            texts << action->text();
        }
    }
    return texts;
}

// Matches the whole text and gives the first hit, or null when there is none, which is how the
// tests check that an entry is missing. Submenu titles are found by their plain name, without the
// arrow itemTexts() adds.
QAction* item(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// A finished dictation over a real Library in a temporary folder.
class RecordingPillTranscriptActionsTests : public ::testing::Test {
protected:
    // Showing the view matters here: some tests ask isVisible(), which is false for any child of a
    // hidden window.
    RecordingPillTranscriptActionsTests() {
        view.resize(392, 200);
        view.show();
    }

    // Called while the view is being built, with callbacks that reach the fixture later. Opened
    // tabs and revealed files are only noted down, so no window or file manager appears during the
    // tests.
    RecordingPillView::Settings settings() {
        RecordingPillView::Settings result;
        result.clock = &harness.clock;
        result.revealFile = [](const std::filesystem::path&) {
        };
        result.displayStyleRaw = [this] {
            return styleRaw;
        };
        // Keeps the width the test has chosen and follows the height alone.
        result.onContentHeightChange = [this](double height) {
            view.resize(static_cast<int>(view.width()), static_cast<int>(height));
        };
        result.onOpenMainTab = [this](MainWindowTab tab) {
            openedTabs.push_back(tab);
        };
        result.revealFile = [this](const std::filesystem::path& file) {
            revealed.push_back(file);
        };
        return result;
    }

    // Stores a finished transcription dated the given number of minutes back, which decides which
    // of two records with equal text is the newest. With keepAudio a one-second tone is retained
    // and linked to it; without it the record has no audio and its menu lacks the file manager
    // entry. The minutes are part of the tone's file name, so records of different age get
    // different names.
    TranscriptionRecord addRecord(const QString& text, bool keepAudio = false, int minutesAgo = 0) {
        std::optional<QString> audio;
        if (keepAudio) {
            audio = harness.retained->retainRecording(
                harness.toneFile(QStringLiteral("kept-%1.wav").arg(minutesAgo), 1.0));
        }
        const std::optional<TranscriptionRecord> record = harness.history->addRecord(
            text, std::nullopt, QStringLiteral("en"), 1.0, QStringLiteral("OpenAI"),
            QStringLiteral("whisper-1"), audio, TranscriptQualityState::good, std::nullopt,
            std::nullopt, std::nullopt, false, harness.wallClock().addSecs(-60 * minutesAgo));
        EXPECT_TRUE(record);
        return *record;
    }

    // The text goes in before the state turns complete, so the card has its content when it first
    // appears. It can be called again while complete to replace the text on show.
    void deliver(const QString& text) {
        state.setLastTranscription(text);
        state.setRecordingState(RecordingState::complete());
    }

    // Builds the menu afresh on each call, so the list reflects the Library as it is now. Just the
    // texts are returned, because the actions go away with the local menu.
    QStringList contextMenu() {
        QMenu menu;
        view.transcriptActions().addActionsMenu(menu);
        return itemTexts(menu);
    }

    // The card uses the pill's whole height: the text's area takes what
    // the card itself does not need, the buttons keep to the bottom edge,
    // and no empty band is left under them.
    static void expectCardFillsThePill(const RecordingPillCompleteContent& card) {
        // The layout of a changed card is settled by posted events, so the sizes are old until
        // these have run.
        QApplication::processEvents();
        const auto* area = card.findChild<QWidget*>(QStringLiteral("transcriptArea"));
        ASSERT_NE(area, nullptr);
        const QRect areaRect(area->mapTo(&card, QPoint()), area->size());
        const QRect button(card.copyButton()->mapTo(&card, QPoint()), card.copyButton()->size());
        EXPECT_GE(card.height(), 132);
        EXPECT_LE(card.height() - button.bottom() - 1, 8 + 1) << "a band under the buttons";
        EXPECT_LE(button.top() - areaRect.bottom() - 1, 4 + 1) << "a band over the buttons";
        EXPECT_TRUE(areaRect.contains(
            QRect(card.transcript()->mapTo(&card, QPoint()), card.transcript()->size())));
    }

    void shoot(const QString& name) {
        QApplication::processEvents();
        dantrel::test::saveScreenshot(view, QStringLiteral("RecordingPill-") + name);
    }

    // The order counts: the state and the clipboard scope need the harness, and the view needs the
    // state and the members its settings refer to. It is declared last and so is the first to go.
    test::DesignSystemScope design;
    test::AppStateHarness harness;
    AppState& state = harness.makeState();
    // Copies from the pill land in the harness's clipboard.
    test::GeneralPasteboardScope clipboard{harness.pasteboard};
    QString styleRaw = QStringLiteral("panel");
    std::vector<MainWindowTab> openedTabs;
    std::vector<std::filesystem::path> revealed;
    RecordingPillView view{state, settings()};
};

// Goes through three deliveries on the same card: a short text, one too long to show in full, and
// an empty one.
TEST_F(RecordingPillTranscriptActionsTests, CardShowsTheTextWithCopyAndInsert) {
    deliver(QStringLiteral("Meet me at the station at nine."));
    RecordingPillCompleteContent& card = *view.completeContent();
    EXPECT_EQ(view.currentContent(), &card);
    EXPECT_TRUE(card.showsCard());
    EXPECT_EQ(card.copyButton()->text(), QStringLiteral("Copy"));
    EXPECT_EQ(card.insertButton()->text(), QStringLiteral("Insert"));
    EXPECT_EQ(card.insertButton()->toolTip(),
              QStringLiteral("Insert the latest transcription at the cursor"));
    shoot(QStringLiteral("complete"));
    expectCardFillsThePill(card);

    card.copyButton()->click();
    EXPECT_EQ(harness.pasteboard->string(), QStringLiteral("Meet me at the station at nine."));
    EXPECT_TRUE(state.lastPillInteractionAt().has_value());
    // Both traces of the copy are wiped, so the checks after the insert can pass only through the
    // insert itself.
    state.lastPillInteractionAt().reset();
    harness.pasteboard->clearContents();
    card.insertButton()->click();
    EXPECT_EQ(harness.pasteboard->string(), QStringLiteral("Meet me at the station at nine."));
    EXPECT_TRUE(state.lastPillInteractionAt().has_value());

    // A long text stops at four lines with an ellipsis, and the pill grows
    // to hold the card.
    QString longText;
    // Forty words make 269 characters after trimming, too many for the card's four lines.
    for (int index = 0; index < 40; ++index) {
        longText += QStringLiteral("word%1 ").arg(index);
    }
    deliver(longText.trimmed());
    QApplication::processEvents();
    // Only the displayed text is shortened. The full text stays available, so the limit on lines
    // does not change what was dictated.
    EXPECT_TRUE(card.transcript()->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(card.transcript()->fullText(), longText.trimmed());
    EXPECT_TRUE(view.usesFittingPillHeight());
    EXPECT_GE(view.pillHeight(), 132.0);
    shoot(QStringLiteral("complete-long"));
    expectCardFillsThePill(card);

    // Nothing delivered: one row, no buttons, nothing to insert.
    deliver(QString());
    // An empty text swaps the card for a single row, and the fitting height gives way to the fixed
    // 40.
    EXPECT_FALSE(card.showsCard());
    EXPECT_EQ(card.emptyRow()->title(), QStringLiteral("Ready"));
    EXPECT_EQ(card.emptyRow()->subtitle(), QStringLiteral("No speech detected"));
    EXPECT_FALSE(view.usesFittingPillHeight());
    EXPECT_EQ(view.pillHeight(), 40.0);
    harness.pasteboard->clearContents();
    state.lastPillInteractionAt().reset();
    // Called on the view directly, since the empty row has no buttons. With no text they must
    // leave the pasteboard empty and not count as an interaction with the pill.
    view.insertLastTranscription();
    view.copyLastTranscription();
    EXPECT_FALSE(harness.pasteboard->string().has_value());
    EXPECT_FALSE(state.lastPillInteractionAt().has_value());
    shoot(QStringLiteral("complete-empty"));
}

// The completion detail decides how the card ends. The ordinary paste detail and the one for
// running notes show no note, while a copy to the clipboard, a refusal and waiting for permission
// do. The text itself is delivered once and stays put while the detail changes around it.
TEST_F(RecordingPillTranscriptActionsTests, ATextOnlyCopiedShowsTheClipboardAndSaysSo) {
    RecordingPillCompleteContent& card = *view.completeContent();
    const QString text = QStringLiteral("Meet me at the station at nine.");
    state.setCompletionTitle(QStringLiteral("Insert queued · 7 words"));
    state.setCompletionDetail(CompletionSummary::pasteDetail);
    deliver(text);
    QApplication::processEvents();
    EXPECT_TRUE(card.showsCard());
    EXPECT_FALSE(card.clipboardNote()->isVisible());
    // Kept as the reference picture of the mark: it has to differ once the text was only copied
    // and be the same again at the end.
    const QImage pastedMark = card.mark()->pixmap().toImage();
    shoot(QStringLiteral("complete-pasted"));

    // The paste found no road to the application: the text is on the
    // clipboard, and the card says so where the check mark was.
    const QString copied = *TextInsertionFallbackReason::noKeystrokeRoad().userFacingDetail();
    state.setCompletionTitle(QStringLiteral("Copied instead of pasted · 7 words"));
    state.setCompletionDetail(copied);
    QApplication::processEvents();
    EXPECT_TRUE(card.clipboardNote()->isVisible());
    EXPECT_EQ(card.clipboardNote()->fullText(), copied);
    EXPECT_NE(card.mark()->pixmap().toImage(), pastedMark);
    EXPECT_EQ(card.transcript()->fullText(), text);
    shoot(QStringLiteral("complete-copied"));
    expectCardFillsThePill(card);

    // A refusal's longer note wraps beside the mark.
    state.setCompletionDetail(*TextInsertionFallbackReason::keystrokesRefused().userFacingDetail());
    QApplication::processEvents();
    EXPECT_TRUE(card.clipboardNote()->isVisible());
    shoot(QStringLiteral("complete-refused"));
    expectCardFillsThePill(card);

    // While the desktop's dialog is open the card says it waits.
    state.setCompletionDetail(CompletionSummary::waitingDetail);
    QApplication::processEvents();
    EXPECT_TRUE(card.clipboardNote()->isVisible());
    EXPECT_EQ(card.clipboardNote()->fullText(),
              QStringLiteral("Waiting for your desktop to allow typing…"));
    shoot(QStringLiteral("complete-waiting"));
    expectCardFillsThePill(card);

    // Running notes took it: no clipboard note.
    state.setCompletionDetail(QStringLiteral("Added to running notes."));
    QApplication::processEvents();
    EXPECT_FALSE(card.clipboardNote()->isVisible());
    EXPECT_EQ(card.mark()->pixmap().toImage(), pastedMark);
}

// Follows one text through a shrinking Library: two records hold it, then one, then none. Menus
// are rebuilt after each change, because an existing menu keeps the entries it was made with. The
// one exception is the stale menu, which is kept on purpose.
TEST_F(RecordingPillTranscriptActionsTests, MenusFollowTheLibraryRecordOfTheText) {
    const QString text = QStringLiteral("the same words");
    addRecord(text, false, 10);
    // This is the one with audio, so the file manager entry in the menu also shows that the newer
    // record was chosen.
    const TranscriptionRecord newest = addRecord(text, true, 1);
    deliver(text);

    // Two records hold the text: the newest is acted upon. No engine is
    // offered in this set-up, so no Retranscribe submenu.
    ASSERT_TRUE(view.transcriptActions().resolvedLastRecord());
    EXPECT_EQ(view.transcriptActions().resolvedLastRecord()->id, newest.id);
    const QStringList expected{QStringLiteral("Copy"),
                               QStringLiteral("Insert"),
                               QStringLiteral("—"),
                               QStringLiteral("Add to Favorites"),
                               QStringLiteral("Show Audio in File Manager"),
                               QStringLiteral("Edit in Transcripts…"),
                               QStringLiteral("—"),
                               QStringLiteral("Delete")};
    // Makes sure the premise holds; with a target on offer the expected list below would need a
    // Retranscribe submenu.
    ASSERT_TRUE(state.availableHistoryRetranscriptionTargets(newest).isEmpty());
    EXPECT_EQ(contextMenu(), expected);

    // Favourite toggles through the Library.
    QMenu menu;
    view.transcriptActions().addMoreActions(menu);
    item(menu, QStringLiteral("Add to Favorites"))->trigger();
    // Read from the Library by id, because the record returned by addRecord() is a copy from
    // before the change.
    EXPECT_TRUE(harness.history->record(newest.id)->isFavorite);
    QMenu again;
    view.transcriptActions().addMoreActions(again);
    // The entry's name follows the stored favourite flag at the time the menu is built, so a
    // second menu is needed to see it change.
    ASSERT_NE(item(again, QStringLiteral("Remove from Favorites")), nullptr);

    // The audio is shown in the file manager; edit opens the Transcripts.
    item(again, QStringLiteral("Show Audio in File Manager"))->trigger();
    ASSERT_EQ(revealed.size(), 1U);
    EXPECT_EQ(revealed.front(), *harness.history->playbackURL(newest));
    item(again, QStringLiteral("Edit in Transcripts…"))->trigger();
    EXPECT_EQ(openedTabs, std::vector<MainWindowTab>{MainWindowTab::history});

    // Deleted between building the menu and choosing: nothing happens.
    QMenu stale;
    view.transcriptActions().addMoreActions(stale);
    // The stale entries belong to the record the menu was built for. They must not fall over to
    // the older record with the same text, or Delete would remove the wrong one; that record is
    // still found right after this.
    harness.history->deleteRecord(*harness.history->record(newest.id));
    item(stale, QStringLiteral("Remove from Favorites"))->trigger();
    item(stale, QStringLiteral("Show Audio in File Manager"))->trigger();
    item(stale, QStringLiteral("Delete"))->trigger();
    EXPECT_EQ(revealed.size(), 1U);
    EXPECT_FALSE(harness.history->record(newest.id).has_value());

    // The older record with the same text takes over; after deleting it too,
    // only the way to the Transcripts is left.
    ASSERT_TRUE(view.transcriptActions().resolvedLastRecord());
    QMenu older;
    view.transcriptActions().addMoreActions(older);
    EXPECT_EQ(item(older, QStringLiteral("Show Audio in File Manager")), nullptr); // no audio
    // The older record has no audio but can still be deleted, and with it the last match for the
    // text goes.
    item(older, QStringLiteral("Delete"))->trigger();
    EXPECT_EQ(contextMenu(),
              (QStringList{QStringLiteral("Copy"), QStringLiteral("Insert"), QStringLiteral("—"),
                           QStringLiteral("Open Transcripts")}));
}

// The match is exact, so a different capital letter is enough to miss. It also looks only at the
// records currently fetched: a search that filters the record out hides it from the pill, although
// it is still in the Library.
TEST_F(RecordingPillTranscriptActionsTests, ARecordHiddenBySearchOrWithOtherTextIsNotFound) {
    addRecord(QStringLiteral("Groceries: milk and bread"));
    deliver(QStringLiteral("groceries: milk and bread")); // differs in case
    EXPECT_FALSE(view.transcriptActions().resolvedLastRecord());

    deliver(QStringLiteral("Groceries: milk and bread"));
    EXPECT_TRUE(view.transcriptActions().resolvedLastRecord());
    harness.history->setSearchQuery(QStringLiteral("holiday"));
    // The new query takes effect with this fetch, which leaves no record that contains the
    // delivered text.
    harness.history->fetchRecords();
    EXPECT_FALSE(view.transcriptActions().resolvedLastRecord());
    QMenu menu;
    view.transcriptActions().addMoreActions(menu);
    // Without a record the menu still has one entry, so the user can go and look for the text
    // there.
    EXPECT_EQ(itemTexts(menu), QStringList{QStringLiteral("Open Transcripts")});
    menu.actions().front()->trigger();
    EXPECT_EQ(openedTabs, std::vector<MainWindowTab>{MainWindowTab::history});
}

// Uses no fixture, because the key and the provider's origin are put in place before makeState(),
// which the fixture would already have called while building its members. Checks that the submenu
// mirrors the state's list of targets and that a failing choice ends in the error state.
TEST(RecordingPillRetranscription, OffersEachTargetByNameAndSurvivesAFailure) {
    // A keyed provider that answers nowhere.
    test::AppStateHarness harness;
    harness.storeKey(CloudProvider::openAI);
    harness.useProviderOrigin(QStringLiteral("http://127.0.0.1:9"));
    AppState& state = harness.makeState();
    const std::optional<QString> audio =
        harness.retained->retainRecording(harness.toneFile(QStringLiteral("kept.wav"), 1.0));
    const std::optional<TranscriptionRecord> record = harness.history->addRecord(
        QStringLiteral("say it again"), std::nullopt, QStringLiteral("en"), 1.0,
        QStringLiteral("OpenAI"), QStringLiteral("whisper-1"), audio, TranscriptQualityState::good,
        std::nullopt, std::nullopt, std::nullopt, false, harness.wallClock());
    ASSERT_TRUE(record);
    RecordingPillView::Settings settings;
    settings.clock = &harness.clock;
    settings.revealFile = [](const std::filesystem::path&) {
    };
    RecordingPillView view(state, settings);
    // The same words as the record above, which is how the menu finds it and its audio.
    state.setLastTranscription(QStringLiteral("say it again"));
    state.setRecordingState(RecordingState::complete());

    const QList<HistoryRetranscriptionTarget> targets =
        state.availableHistoryRetranscriptionTargets(*record);
    ASSERT_FALSE(targets.isEmpty());
    QMenu menu;
    view.transcriptActions().addMoreActions(menu);
    QAction* retranscribe = item(menu, QStringLiteral("Retranscribe"));
    ASSERT_NE(retranscribe, nullptr);
    ASSERT_NE(retranscribe->menu(), nullptr);
    const QList<QAction*> choices = retranscribe->menu()->actions();
    // Equal sizes are required before the loop, which uses one index for both lists. The order has
    // to agree as well.
    ASSERT_EQ(choices.size(), targets.size());
    for (qsizetype index = 0; index < targets.size(); ++index) {
        EXPECT_EQ(choices[index]->text(), targets[index].displayName());
        // The id travels in the action's data, so the choice does not depend on the displayed
        // name.
        EXPECT_EQ(choices[index]->data().toString(), targets[index].id());
    }
    // The workflow reports the failure itself; nothing escapes the menu.
    choices.front()->trigger();
    EXPECT_TRUE(runEventLoopUntil(
        [&] { return state.recordingState().stateCase() == RecordingState::Case::error; }));
}

// The notch card shows the completion title and detail, and its buttons are icons without text, so
// the accessible name and the tooltip have to carry their meaning.
TEST_F(RecordingPillTranscriptActionsTests, NotchCardShowsTitleDetailAndIconActions) {
    // Set after the view was built; the style is read through the callback, so the next delivery
    // shows the notch card.
    styleRaw = QStringLiteral("notch");
    view.resize(400, 132);
    state.setCompletionTitle(QStringLiteral("Pasted"));
    state.setCompletionDetail(QStringLiteral("Into Notes"));
    deliver(QStringLiteral("Buy stamps on the way home."));
    RecordingPillNotchCompleteContent& card = *view.notchCompleteContent();
    EXPECT_EQ(view.currentContent(), &card);
    EXPECT_TRUE(card.completionTitleLabel()->isVisibleTo(&card));
    EXPECT_TRUE(card.detailLabel()->isVisibleTo(&card));
    EXPECT_TRUE(card.copyButton()->text().isEmpty());
    EXPECT_EQ(card.copyButton()->accessibleName(), QStringLiteral("Copy transcription"));
    EXPECT_EQ(card.openTranscriptsButton()->toolTip(), QStringLiteral("Open saved transcripts"));
    shoot(QStringLiteral("notch-complete"));

    card.openTranscriptsButton()->click();
    EXPECT_EQ(openedTabs, std::vector<MainWindowTab>{MainWindowTab::history});
    // No record was added to the Library here, which leaves the menu with its single fallback
    // entry.
    EXPECT_EQ(itemTexts(card.overflowButton()->refreshedMenu()),
              QStringList{QStringLiteral("Open Transcripts")});

    // "Done" is not repeated; an empty detail still takes its row.
    state.setCompletionTitle(QStringLiteral("Done"));
    state.setCompletionDetail(QString());
    EXPECT_FALSE(card.completionTitleLabel()->isVisibleTo(&card));
    EXPECT_TRUE(card.detailLabel()->isVisibleTo(&card));
    state.setCompletionTitle(QStringLiteral("done"));
    state.setCompletionDetail(std::nullopt);
    EXPECT_TRUE(card.completionTitleLabel()->isVisibleTo(&card));
    EXPECT_FALSE(card.detailLabel()->isVisibleTo(&card));

    // Nothing delivered: the layout stays, with an empty one-line text.
    deliver(QString());
    EXPECT_EQ(view.currentContent(), &card);
    EXPECT_EQ(card.transcript()->lineLimit(), 1);
    EXPECT_TRUE(card.copyButton()->isVisibleTo(&card));
}

// Tries the ways to show a file in turn: the file manager on the session bus, then a program that
// opens the folder, then giving up. The outcome comes through a callback, so it is cleared before
// each later attempt to keep an old result from passing as a new one.
TEST(FileManagerReveal, AsksTheFileManagerElseOpensTheFolder) {
    QTemporaryDir folder;
    // The space in the name is there to exercise the encoding: the file manager must receive a URL
    // with %20 in its place.
    const std::filesystem::path file =
        folder.filePath(QStringLiteral("take one.wav")).toStdString();
    // An empty file is enough, but it must exist, since a missing one is reported as not shown.
    QFile(QString::fromStdString(file.string())).open(QIODevice::WriteOnly);

    FakeFileManager fileManager;
    // Without a registered service the first part would test the fallback by mistake, so the test
    // stops here.
    ASSERT_TRUE(fileManager.isRegistered());
    FileManagerReveal::Environment environment;
    environment.service = fileManager.serviceName();
    std::optional<FileManagerReveal::Outcome> outcome;
    FileManagerReveal::reveal(file, environment,
                              [&](FileManagerReveal::Outcome result) { outcome = result; });
    ASSERT_TRUE(runEventLoopUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, FileManagerReveal::Outcome::shownByFileManager);
    ASSERT_EQ(fileManager.shownItems().size(), 1);
    EXPECT_EQ(fileManager.shownItems().front(),
              QStringList{QUrl::fromLocalFile(QString::fromStdString(file.string()))
                              .toString(QUrl::FullyEncoded)});

    // No file manager on the bus: the folder opener gets the folder.
    const QString record = folder.filePath(QStringLiteral("opened.txt"));
    const QString opener = folder.filePath(QStringLiteral("opener.sh"));
    QFile script(opener);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes its first argument to a file, so the test can see what the opener was
    // given. printf adds no newline, which lets the content be compared with the folder path as it
    // is. Only %1 is replaced by arg(); the %s stays for the shell.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(record).toUtf8());
    // Closing writes out the buffered text and releases the file, which must be complete and no
    // longer open for writing when it is run.
    script.close();
    // A new file is not executable by default, and the opener is started as a program.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.service = QStringLiteral("org.dantrel.test.NoFileManager");
    environment.folderOpener = opener;
    outcome.reset();
    FileManagerReveal::reveal(file, environment,
                              [&](FileManagerReveal::Outcome result) { outcome = result; });
    // The opener is a separate process, so its file may appear before or after the callback; both
    // are waited for.
    ASSERT_TRUE(runEventLoopUntil([&] { return outcome.has_value() && QFile::exists(record); }));
    EXPECT_EQ(*outcome, FileManagerReveal::Outcome::folderOpened);
    QFile written(record);
    // The shell creates the file for the redirection before printf fills it, so existing is not
    // enough and the test also waits for content.
    ASSERT_TRUE(runEventLoopUntil([&] { return QFileInfo(record).size() > 0; }));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The opener gets the folder that holds the file, not the file's own path.
    EXPECT_EQ(QString::fromUtf8(written.readAll()), folder.path());

    // Neither a file manager nor an opener, or a file that is gone: nothing
    // is shown and nothing breaks.
    environment.folderOpener = folder.filePath(QStringLiteral("no-such-opener"));
    outcome.reset();
    FileManagerReveal::reveal(file, environment,
                              [&](FileManagerReveal::Outcome result) { outcome = result; });
    ASSERT_TRUE(runEventLoopUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, FileManagerReveal::Outcome::notShown);
    outcome.reset();
    FileManagerReveal::reveal(folder.filePath(QStringLiteral("gone.wav")).toStdString(),
                              environment,
                              [&](FileManagerReveal::Outcome result) { outcome = result; });
    // No event loop is run before this check: for a missing file the callback has to come before
    // reveal() returns.
    EXPECT_EQ(outcome, FileManagerReveal::Outcome::notShown);
}

} // namespace
} // namespace velmora
