#include "MeetingDetailViewFixture.h"
#include "Support/PulseTestDevices.h"
#include "Support/WavFileWriter.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Views/Meetings/Detail/MeetingMarkdownExporter.h"
#include "Velmora/Views/Meetings/Detail/MeetingNotice.h"
#include "Velmora/Views/Meetings/Detail/MeetingSourcePlaybackController.h"
#include "VelmoraCore/Audio/Playback/MediaAudioFilePlayer.h"
#include "VelmoraCore/Meetings/Exports/MeetingTranscriptExportSupport.h"
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSupport.h"
#include "VelmoraCoreTests/Audio/Playback/ScriptedAudioPlayers.h"
#include "Views/FakeFileManager.h"

#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMediaDevices>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora {
namespace {

using dantrel::test::runEventLoopUntil;
using dantrel::test::saveScreenshot;

// A file that cannot be opened gives an empty array, the same as an empty file, so compare the
// result with text that is known not to be empty.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A save panel the test answers: it records each request and keeps the
// answer for later.
struct ScriptedSavePanel {
    std::vector<MeetingExportSavePanel::Request> requests;
    MeetingExportSavePanel::Completion pending;

    MeetingExportSavePanel::Presenter presenter() {
        // The lambda keeps a pointer to this object, so the panel has to stay in place for as long
        // as the view can still ask for a location. A new request replaces a completion that was
        // not answered.
        return [this](QWidget&, const MeetingExportSavePanel::Request& request,
                      MeetingExportSavePanel::Completion completion) {
            requests.push_back(request);
            pending = std::move(completion);
        };
    }
    void answer(std::optional<QString> location) {
        ASSERT_TRUE(pending);
        // Emptied before the call, so each completion runs once and a request made from inside it
        // can store its own. Answering with no request waiting fails the test at the assertion
        // above.
        const MeetingExportSavePanel::Completion completion = std::exchange(pending, {});
        // An empty location stands for the user cancelling the panel.
        completion(location ? std::optional(std::filesystem::path(location->toStdString()))
                            : std::nullopt);
    }
};

class MeetingDetailViewActionsTest : public test::MeetingDetailViewFixture {
protected:
    // Starts from the fixture's environment and replaces just the save panel and the player
    // factory. Tests change further fields on the returned copy before they hand it to showView.
    MeetingDetailView::Environment actionEnvironment() {
        MeetingDetailView::Environment settings = environment();
        settings.presentSavePanel = savePanel.presenter();
        settings.audioPlayerFactory = players.factory();
        return settings;
    }
    // A live capture's two tracks, both on disk.
    MeetingCaptureRecord capturedMeeting(const QString& title) {
        MeetingCaptureRecord meeting = test::stagedMeetingRecord();
        meeting.title = title;
        // The title is part of both file names, so meetings with different titles get separate
        // files and a test can tell from the path whose track was played.
        const QString microphone = path(title + QStringLiteral(" microphone.wav"));
        const QString system = path(title + QStringLiteral(" system.wav"));
        test::touchFile(microphone);
        test::touchFile(system);
        // Order matters: the playback test expects the first asset, here the microphone track, to
        // be the one that plays.
        meeting.setAssets({test::asset(MeetingAssetKind::microphone, microphone),
                           test::asset(MeetingAssetKind::systemAudio, system)});
        return meeting;
    }
    // Empty when no warning is visible, so a test can compare the text without checking for the
    // widget first.
    QString playbackWarning() const {
        const auto* notice = visible<MeetingNotice>(QStringLiteral("sourcePlaybackWarning"));
        return notice != nullptr ? notice->text() : QString();
    }
    // Finds a row of the export menu by its exact label, including the middle dot. The result is
    // null when the button is not visible, has no menu or has no such row.
    QAction* exportAction(const QString& text) const {
        auto* button = visible<QPushButton>(QStringLiteral("exportMeetingButton"));
        if (button == nullptr || button->menu() == nullptr) {
            return nullptr;
        }
        for (QAction* action : button->menu()->actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }

    ScriptedSavePanel savePanel;
    test::ScriptedAudioPlayers players;
};

// Follows one play and stop, then a change of meeting during playback, then the end of the file.
// The player count and the button label are checked separately because the label speaks for the
// selected meeting while the count covers all players.
TEST_F(MeetingDetailViewActionsTest, PlaysTheFirstTrackOfOneMeetingAtATime) {
    showView(actionEnvironment());
    const MeetingCaptureRecord first = capturedMeeting(QStringLiteral("First"));
    const MeetingCaptureRecord second = capturedMeeting(QStringLiteral("Second"));
    view->setMeeting(first);
    EXPECT_EQ(buttonText(QStringLiteral("sourcePlaybackButton")), QStringLiteral("Play source"));
    EXPECT_EQ(buttonText(QStringLiteral("revealSourceButton")), QStringLiteral("Reveal source"));

    click(QStringLiteral("sourcePlaybackButton"));
    ASSERT_EQ(players.made().size(), 1U);
    EXPECT_EQ(players.made().back()->file, first.assets().front().identifier.toStdString());
    EXPECT_EQ(buttonText(QStringLiteral("sourcePlaybackButton")), QStringLiteral("Stop source"));
    click(QStringLiteral("sourcePlaybackButton"));
    EXPECT_EQ(buttonText(QStringLiteral("sourcePlaybackButton")), QStringLiteral("Play source"));
    EXPECT_EQ(players.playingCount(), 0);

    // Another meeting selected: the first plays on; its button reads Play.
    click(QStringLiteral("sourcePlaybackButton"));
    view->setMeeting(second);
    EXPECT_EQ(players.playingCount(), 1);
    EXPECT_EQ(buttonText(QStringLiteral("sourcePlaybackButton")), QStringLiteral("Play source"));
    click(QStringLiteral("sourcePlaybackButton"));
    // Still one: starting the second meeting has stopped the first, otherwise the count would be
    // two.
    EXPECT_EQ(players.playingCount(), 1);
    EXPECT_EQ(players.made().back()->file, second.assets().front().identifier.toStdString());
    EXPECT_EQ(view->sourcePlaybackController().playingMeetingID(), second.id);

    // The end of the file stops it; a late end of the earlier one stops
    // nothing.
    players.made().front()->finished();
    // There is no change to wait for here, so pending events are run once to give a wrong reaction
    // the chance to show up before the label is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(buttonText(QStringLiteral("sourcePlaybackButton")), QStringLiteral("Stop source"));
    players.made().back()->finished();
    ASSERT_TRUE(runEventLoopUntil([&] {
        return buttonText(QStringLiteral("sourcePlaybackButton")) == QStringLiteral("Play source");
    }));
    EXPECT_EQ(view->sourcePlaybackController().playingMeetingID(), std::nullopt);
}

TEST_F(MeetingDetailViewActionsTest, PlaybackFailuresShowAsAWarningUntilAToggleSucceeds) {
    showView(actionEnvironment());
    MeetingCaptureRecord deleted = capturedMeeting(QStringLiteral("Deleted"));
    // Marked before the click, so the player for this path reports that it cannot read the file.
    // The path has to be the first asset, since that is the one the button plays.
    players.unreadable.insert(deleted.assets().front().identifier.toStdString());
    view->setMeeting(deleted);
    click(QStringLiteral("sourcePlaybackButton"));
    EXPECT_EQ(playbackWarning(),
              QStringLiteral("Dantrel couldn't play this meeting source: ") +
                  QString::fromUtf8(test::ScriptedAudioPlayers::unreadableDescription));
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("meeting-detail-playback-error")));

    // Kept when another meeting is selected.
    const MeetingCaptureRecord other = capturedMeeting(QStringLiteral("Other"));
    view->setMeeting(other);
    EXPECT_FALSE(playbackWarning().isEmpty());

    // A second kind of failure: the file is readable but playback does not start. Its text must
    // replace the earlier warning, and no meeting may be left marked as playing.
    players.startSucceeds = false;
    click(QStringLiteral("sourcePlaybackButton"));
    EXPECT_EQ(
        playbackWarning(),
        QStringLiteral("Dantrel couldn't play this meeting source: Playback could not start."));
    EXPECT_EQ(view->sourcePlaybackController().playingMeetingID(), std::nullopt);

    players.startSucceeds = true;
    // A successful start is what clears the warning, both the visible notice and the stored error.
    click(QStringLiteral("sourcePlaybackButton"));
    EXPECT_EQ(visible<MeetingNotice>(QStringLiteral("sourcePlaybackWarning")), nullptr);
    EXPECT_EQ(view->sourcePlaybackError(), std::nullopt);
}

TEST_F(MeetingDetailViewActionsTest, ARealRecordingPlaysIntoTheNullSinkAndStopsByItself) {
    // Held in a local for the whole test, because the sink has to exist until playback is over.
    const dantrel::test::PulseTestDevices devices;
    const QByteArray sink = devices.sinkName().toUtf8();
    // Qt may learn of a new output a little later, so the test waits until the sink is listed
    // before a player is asked to use it.
    ASSERT_TRUE(runEventLoopUntil([&] {
        const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
        return std::ranges::any_of(outputs,
                                   [&](const QAudioDevice& device) { return device.id() == sink; });
    }));
    dantrel::test::WavAudio tone;
    // A quarter of a second of a 440 Hz tone, 110 full waves. At a rate of 48000, for example,
    // that is 12000 frames.
    for (int frame = 0; frame < tone.sampleRate / 4; ++frame) {
        // The product starts with pi and is therefore floating point before the division. Grouping
        // frame and sampleRate first would risk an integer division, which is 0 for every frame
        // here.
        tone.samples.push_back(0.4F * static_cast<float>(std::sin(2 * std::numbers::pi * 440 *
                                                                  frame / tone.sampleRate)));
    }
    const QString file = path(QStringLiteral("take.wav"));
    dantrel::test::writeWavFile(file.toStdString(), tone);
    MeetingCaptureRecord meeting = test::stagedMeetingRecord();
    meeting.setAssets({test::asset(MeetingAssetKind::microphone, file)});

    MeetingDetailView::Environment settings = environment();
    settings.audioPlayerFactory = MediaAudioFilePlayer::factory(sink);
    showView(std::move(settings));
    view->setMeeting(meeting);
    click(QStringLiteral("sourcePlaybackButton"));
    EXPECT_EQ(view->sourcePlaybackError(), std::nullopt);
    EXPECT_EQ(view->sourcePlaybackController().playingMeetingID(), meeting.id);
    // Nobody clicks stop, so the label can only change back when the player reports the end of the
    // file. The long limit is slack for a slow machine, as the clip itself lasts a quarter of a
    // second.
    EXPECT_TRUE(runEventLoopUntil(
        [&] {
            return buttonText(QStringLiteral("sourcePlaybackButton")) ==
                   QStringLiteral("Play source");
        },
        std::chrono::seconds(30)));
}

TEST_F(MeetingDetailViewActionsTest, RevealSelectsEveryAssetFileInOneRequest) {
    test::FakeFileManager fileManager;
    ASSERT_TRUE(fileManager.isRegistered());
    MeetingDetailView::Environment settings = actionEnvironment();
    settings.desktop = test::fileManagerDesktop({.service = fileManager.serviceName()});
    showView(std::move(settings));
    MeetingCaptureRecord meeting = capturedMeeting(QStringLiteral("Two tracks"));
    // One of them gone since: still asked for.
    QList<MeetingAsset> assets = meeting.assets();
    // This path is never created on disk, so the test also shows that missing files are not
    // filtered out of the request.
    assets << test::asset(MeetingAssetKind::mixedOutput, path(QStringLiteral("gone mix.wav")));
    meeting.setAssets(assets);
    view->setMeeting(meeting);

    click(QStringLiteral("revealSourceButton"));
    ASSERT_TRUE(runEventLoopUntil([&] { return !fileManager.shownItems().isEmpty(); }));
    QStringList expected;
    for (const MeetingAsset& asset : assets) {
        // Fully encoded, so a space in the path becomes %20 as in the request the file manager
        // receives.
        expected << QUrl::fromLocalFile(asset.identifier).toString(QUrl::FullyEncoded);
    }
    // The outer list has one entry per request. One entry with three addresses in asset order
    // proves that the files were not sent one at a time.
    EXPECT_EQ(fileManager.shownItems(), QList<QStringList>{expected});
    EXPECT_TRUE(expected.front().contains(QStringLiteral("Two%20tracks%20microphone.wav")));
}

TEST_F(MeetingDetailViewActionsTest, ExportRendersFirstThenSavesWhereTheUserChose) {
    showView(actionEnvironment());
    MeetingCaptureRecord meeting = test::stagedMeetingRecord();
    view->setMeeting(meeting);
    // Taken before the rename below, so it holds the content the first export is expected to
    // write.
    const MeetingPresentationSnapshot snapshot =
        MeetingPresentationSupport::snapshot(meeting, test::meetingNow);

    QStringList rows;
    for (const QAction* action :
         visible<QPushButton>(QStringLiteral("exportMeetingButton"))->menu()->actions()) {
        rows << (action->isSeparator() ? QStringLiteral("---") : action->text());
    }
    // Ten counts the separators too, since they are menu actions like the rows.
    EXPECT_EQ(rows.size(), 10);
    EXPECT_EQ(rows.mid(0, 3),
              (QStringList{QStringLiteral("Entire meeting \u00b7 Markdown"), QStringLiteral("---"),
                           QStringLiteral("Plain Text \u00b7 no timestamps")}));
    EXPECT_EQ(rows.back(), QStringLiteral("WebVTT captions (.vtt)"));

    exportAction(QStringLiteral("SubRip subtitles (.srt)"))->trigger();
    ASSERT_EQ(savePanel.requests.size(), 1U);
    EXPECT_EQ(savePanel.requests.back().fileName, QStringLiteral("Product Sync- Q3 Roadmap.srt"));
    EXPECT_EQ(savePanel.requests.back().defaultSuffix, QStringLiteral("srt"));
    EXPECT_TRUE(savePanel.requests.back().nameFilter.endsWith(QStringLiteral("(*.srt)")));
    // Changed while the panel is open: the file holds what was chosen.
    MeetingCaptureRecord renamed = meeting;
    renamed.title = QStringLiteral("Renamed");
    view->setMeeting(renamed);
    const QString srt = path(QStringLiteral("sync.srt"));
    savePanel.answer(srt);
    // Compared with the old snapshot and the old title although the view already shows the renamed
    // meeting. This holds only if the text is rendered when the row is triggered, not when the
    // location arrives.
    EXPECT_EQ(QString::fromUtf8(contents(srt)),
              MeetingTranscriptExportSupport::render(
                  snapshot, meeting.title, {MeetingTranscriptExportFormat::subRip, true}));

    // The new export picks up the current meeting, so both the proposed name and the text now
    // follow the new title.
    exportAction(QStringLiteral("Entire meeting \u00b7 Markdown"))->trigger();
    EXPECT_EQ(savePanel.requests.back(),
              (MeetingExportSavePanel::Request{QStringLiteral("Renamed.md"),
                                               QStringLiteral("Plain text (*.md)"),
                                               QStringLiteral("md")}));
    const QString md = path(QStringLiteral("whole.md"));
    savePanel.answer(md);
    EXPECT_EQ(QString::fromUtf8(contents(md)),
              MeetingTranscriptExportSupport::fullMeetingMarkdown(
                  MeetingPresentationSupport::snapshot(renamed, test::meetingNow)));

    // Cancelled: nothing written, nothing said.
    exportAction(QStringLiteral("JSON \u00b7 with timestamps"))->trigger();
    EXPECT_EQ(savePanel.requests.back().fileName, QStringLiteral("Renamed.json"));
    EXPECT_EQ(savePanel.requests.back().nameFilter, QStringLiteral("JSON (*.json)"));
    savePanel.answer(std::nullopt);
    // The two files are sync.srt and whole.md from the exports above; a third would mean the
    // cancelled export wrote something.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(visible<QMessageBox>(QStringLiteral("meetingExportFailedAlert")), nullptr);

    // A blank title proposes the fallback name.
    MeetingCaptureRecord untitled = meeting;
    // Two spaces, not an empty string, so a title made of blanks alone must count as missing too.
    untitled.title = QStringLiteral("  ");
    view->setMeeting(untitled);
    exportAction(QStringLiteral("SubRip subtitles (.srt)"))->trigger();
    EXPECT_EQ(savePanel.requests.back().fileName, QStringLiteral("meeting-transcript.srt"));
    savePanel.answer(std::nullopt);
}

TEST_F(MeetingDetailViewActionsTest, AWriteIntoAReadOnlyFolderSaysExportFailed) {
    showView(actionEnvironment());
    view->setMeeting(test::stagedMeetingRecord());
    const QString locked = path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    // Permission bits do not stop root from writing, so as root the folder is made immutable with
    // chattr instead. That can fail, for example where the tool is absent or the file system lacks
    // the attribute, and the test is then skipped.
    const bool asRoot = ::geteuid() == 0;
    const bool lockedDown =
        asRoot ? QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), locked}) == 0
               : QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (!lockedDown) {
        GTEST_SKIP() << "no way to make a folder read-only here";
    }
    exportAction(QStringLiteral("Markdown \u00b7 with timestamps"))->trigger();
    savePanel.answer(locked + QStringLiteral("/sync.md"));
    QMessageBox* alert = nullptr;
    // The result is stored and asserted only after the folder is unlocked. An assertion here would
    // leave the test early with the folder still locked, and later cleanup could not remove it.
    const bool shown = runEventLoopUntil([&] {
        return (alert = visible<QMessageBox>(QStringLiteral("meetingExportFailedAlert"))) !=
               nullptr;
    });
    if (asRoot) {
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), locked});
    } else {
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Export Failed"));
    const QString prefix = QStringLiteral("Dantrel couldn't save the export: ");
    EXPECT_TRUE(alert->text().startsWith(prefix)) << alert->text().toStdString();
    // Some reason must follow the fixed prefix. Its wording is left open because it can differ
    // between systems.
    EXPECT_GT(alert->text().size(), prefix.size());
    EXPECT_FALSE(QFile::exists(locked + QStringLiteral("/sync.md")));
    EXPECT_TRUE(saveScreenshot(*alert, QStringLiteral("meeting-detail-export-failed")));
    alert->close();
}

TEST_F(MeetingDetailViewActionsTest, TheRealSavePanelProposesTheNameAndSaves) {
    MeetingDetailView::Environment settings = actionEnvironment();
    // With no presenter set, the view falls back to the real dialog.
    settings.presentSavePanel = {};
    showView(std::move(settings));
    const MeetingCaptureRecord meeting = test::stagedMeetingRecord();
    view->setMeeting(meeting);

    exportAction(QStringLiteral("Plain Text \u00b7 no timestamps"))->trigger();
    QFileDialog* panel = nullptr;
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return (panel = visible<QFileDialog>(QStringLiteral("meetingExportSavePanel"))); }));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Export Meeting"));
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(panel->isModal());
    EXPECT_EQ(panel->nameFilters(), QStringList{QStringLiteral("Plain text (*.txt)")});
    // This is the object name Qt gives the name field in its own widget dialog. A native platform
    // dialog would have no such child, and the assertion below would fail.
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Product Sync- Q3 Roadmap.txt"));
    EXPECT_TRUE(saveScreenshot(*panel, QStringLiteral("meeting-detail-export-panel")));

    panel->setDirectory(folder.path());
    name->setText(QStringLiteral("saved"));
    // QFileDialog::accept is protected, while QDialog declares it public. The call is virtual, so
    // the file dialog's own version still runs.
    static_cast<QDialog*>(panel)->accept();
    // The name was typed without an ending, so the file appears as saved.txt only if the default
    // suffix is applied.
    const QString saved = path(QStringLiteral("saved.txt"));
    ASSERT_TRUE(runEventLoopUntil([&] { return QFile::exists(saved); }));
    EXPECT_EQ(QString::fromUtf8(contents(saved)),
              MeetingTranscriptExportSupport::render(
                  MeetingPresentationSupport::snapshot(meeting, test::meetingNow), meeting.title,
                  {MeetingTranscriptExportFormat::plainText, false}));
}

} // namespace
} // namespace velmora
