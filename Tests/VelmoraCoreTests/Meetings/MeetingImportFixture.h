/*
 * Wires a complete import coordinator for tests and gives them media files, request defaults and
 * views of the stored results. SetUp builds the history over the base fixture's library and starts
 * recording statuses; each importFile or reprocess call then builds a new coordinator over that
 * same store, history and engine, and runs its task to the end. The clock, cap and summary failure
 * flag are read through the fixture when needed, so a test changes them by plain assignment before
 * a call. Media is made on demand by speaking text to a wav file and encoding it with ffmpeg.
 */
#pragma once

#include "Support/RunTask.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/MeetingImportCoordinator.h"
#include "VelmoraCore/Meetings/MeetingTranscriptAssembler.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCoreTests/Meetings/MeetingLibraryFixture.h"
#include "VelmoraCoreTests/Meetings/MeetingProviderFixture.h"
#include "VelmoraCoreTests/Meetings/ScriptedImportEngine.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velmora::test {

// This and the next text are compared in full with the stored failure reason, so a change of
// wording in the coordinator must be repeated here.
inline const QString reviewReason =
    QStringLiteral("Transcript quality needs review before summary or action extraction.");
inline const QString cancelledReason =
    QStringLiteral("Meeting import was cancelled. Source audio was preserved for retry.");
// The wording matters: tests expect the heuristics to find action items in it and the searchable
// text to contain \"budget\".
inline const QString spokenText =
    QStringLiteral("Please send the budget by Friday. We decided to ship on Monday.");
// Must differ from spokenText, so that a retried transcript can be told from the first one.
inline const QString retriedText = QStringLiteral("I need to review the contract before the call.");

// Gives an empty array for a file that cannot be opened as well as for an empty one.
inline QByteArray contents(const std::filesystem::path& file) {
    QFile opened(ScriptedImportEngine::text(file));
    return opened.open(QIODevice::ReadOnly) ? opened.readAll() : QByteArray();
}

// Imports into a real library and meeting store, with the meeting folders
// in a temporary folder under a cap the test sets, through the real file
// transcription coordinator around a scripted engine. Summaries come from
// the heuristic drafting behind a stage that records its configuration (or
// fails when told to); entities from the heuristics (the loopback provider
// must never be asked). The clock stands still unless a test moves it.
class MeetingImportFixture : public MeetingLibraryFixture {
protected:
    // The base goes first because the store and the history are built on members it provides. The
    // status handler is connected last but still before any import, so a meeting's first status is
    // not missed.
    void SetUp() override {
        MeetingLibraryFixture::SetUp();
        openStore();
        TranscriptionHistoryManager::Dependencies dependencies{.clock = clock_};
        dependencies.fileOperations = FileOperations::standard();
        dependencies.store = library_;
        dependencies.dataLocations = locations_;
        dependencies.learnCorrection = [](const QString&, const QString&) {
        };
        history_ = std::make_unique<TranscriptionHistoryManager>(std::move(dependencies));
        // The signal does not say which meeting changed, so every published meeting is looked at
        // each time. Without a context object the handler runs directly during the signal, which
        // lets it see short-lived statuses.
        QObject::connect(store_.get(), &MeetingCaptureStore::meetingsChanged, [this] {
            for (const MeetingCaptureRecord& meeting : store_->meetings()) {
                QStringList& seen = statuses_[meeting.id];
                // Repeated saves in one status collapse: processing, processing, ready is kept as
                // processing, ready. A return to an earlier status would still be added.
                if (seen.isEmpty() || seen.last() != meeting.statusRawValue) {
                    seen.append(meeting.statusRawValue);
                }
            }
        });
    }
    void TearDown() override {
        // The history holds the library, so it is released before the base fixture takes down its
        // own state.
        history_.reset();
        MeetingLibraryFixture::TearDown();
    }

    std::filesystem::path media(const QString& name) const {
        return media_.filePath(name).toStdString();
    }
    // Only names the folder and does not create it, so a test can check that an import has not
    // touched the disk yet.
    std::filesystem::path meetingsFolder() const {
        return folders_.filePath("Meetings").toStdString();
    }

    // Speech as AAC in an m4a container.
    std::filesystem::path spokenM4a(const QString& name) {
        // The suffix is added to the full name, as in \"call.m4a.speech.wav\", so the intermediate
        // file never collides with the finished one.
        const std::filesystem::path wav = media(name + ".speech.wav");
        ScriptedImportEngine::speak(spokenText, wav);
        const std::filesystem::path m4a = media(name);
        // The container is named outright because ffmpeg otherwise picks it from the extension,
        // and one test asks for a file called \"recording\" that has none.
        ScriptedImportEngine::ffmpeg({"-i", ScriptedImportEngine::text(wav), "-c:a", "aac", "-f",
                                      "mp4", ScriptedImportEngine::text(m4a)});
        return m4a;
    }
    // A short sentence followed by half a minute of silence.
    std::filesystem::path mostlySilentM4a(const QString& name) {
        const std::filesystem::path wav = media(name + ".speech.wav");
        ScriptedImportEngine::speak(QStringLiteral("Hello."), wav);
        const std::filesystem::path m4a = media(name);
        // The filter appends 30 seconds of silence after the speech. No container is given here,
        // so the name passed in needs an extension that ffmpeg knows.
        ScriptedImportEngine::ffmpeg({"-i", ScriptedImportEngine::text(wav), "-af",
                                      "apad=pad_dur=30", "-c:a", "aac",
                                      ScriptedImportEngine::text(m4a)});
        return m4a;
    }
    // Two seconds of picture, with speech or without any audio stream.
    std::filesystem::path video(const QString& name, bool withAudio) {
        const std::filesystem::path mp4 = media(name);
        // A generated black 64x64 picture serves as the first input, so no video file has to be
        // stored with the tests.
        QStringList arguments{"-f", "lavfi", "-i", "color=c=black:s=64x64:d=2"};
        if (withAudio) {
            const std::filesystem::path wav = media(name + ".speech.wav");
            ScriptedImportEngine::speak(spokenText, wav);
            // The second input has to come before the codec options, since ffmpeg applies options
            // to the file that follows them. The output ends with the shorter stream, so speech
            // running past the two seconds of picture is cut.
            arguments << "-i" << ScriptedImportEngine::text(wav) << "-c:a"
                      << "aac"
                      << "-shortest";
        } else {
            arguments << "-an";
        }
        arguments << "-c:v"
                  << "mpeg4" << ScriptedImportEngine::text(mp4);
        ScriptedImportEngine::ffmpeg(arguments);
        return mp4;
    }

    // Builds a new coordinator on each call, with its own asset store and pipelines, over the
    // shared store, history and engine. Its callbacks capture the fixture, so it must not outlive
    // the test.
    MeetingImportCoordinator coordinator() {
        MeetingSummarizationPipeline summarization(
            &MeetingTranscriptAssembler::merge,
            [this](QString transcript,
                   std::optional<MeetingSummarizationConfiguration> configuration)
                -> QCoro::Task<MeetingSummaryDraft> {
                // Noted before the failure check, so an attempt that is about to fail is counted
                // as well.
                summaryConfigurations_.append(configuration);
                if (summaryFails_) {
                    throw std::runtime_error("drafting failed");
                }
                co_return MeetingSummarizationPipeline::heuristicStructuredExtraction(transcript);
            },
            MeetingSummarizationPipeline::defaultBriefComposer());
        // The limit is a callback and not a number, so the store sees the value capBytes_ has at
        // the moment it asks.
        MeetingAssetStore assets({
            .fileOperations = FileOperations::standard(),
            .baseDirectory = meetingsFolder(),
            .storageLimitBytesProvider = [this] { return capBytes_; },
        });
        return MeetingImportCoordinator(
            *store_, *history_, std::move(assets), engine_.coordinator(), std::move(summarization),
            MeetingEntityExtractionPipeline(provider_.consent, provider_.client()),
            [this] { return now_; }, FileOperations::standard());
    }

    // Fills in a plain request without template, profile or callback. Tests that need one of these
    // change the returned value before passing it on.
    MeetingImportCoordinator::ImportRequest request(const std::filesystem::path& file,
                                                    const QString& title = "Weekly sync") {
        return {
            .from = file,
            .title = title,
            .templateId = std::nullopt,
            .language = QStringLiteral("en"),
            .backendDisplayName = QStringLiteral("Local (whisper.cpp)"),
            .modelName = QStringLiteral("ggml-base"),
            .processingOptions = {},
            .initialReprocessProfile = std::nullopt,
            .onMeetingCreated = {},
        };
    }
    MeetingCaptureRecord importFile(MeetingImportCoordinator::ImportRequest importRequest,
                                    std::stop_token stopToken = {}) {
        // Kept in a named local because the task works on the coordinator until runTask returns; a
        // temporary inside the task expression would be easier to let go too early.
        MeetingImportCoordinator importer = coordinator();
        return dantrel::test::runTask(importer.importMeeting(std::move(importRequest), stopToken));
    }
    // The choice may be empty, in which case the engine is called without a profile.
    MeetingCaptureRecord reprocess(const MeetingCaptureRecord& meeting,
                                   std::optional<TranscriptionReprocessRecommendation> choice,
                                   std::stop_token stopToken = {}) {
        MeetingImportCoordinator importer = coordinator();
        return dantrel::test::runTask(importer.reprocessImportedMeeting(
            meeting,
            {.recommendation = std::move(choice),
             .language = std::nullopt,
             .backendDisplayName = QStringLiteral("Local (whisper.cpp)"),
             .modelName = QStringLiteral("ggml-base"),
             .processingOptions = {}},
            stopToken));
    }
    // The one imported meeting, whatever the import threw.
    MeetingCaptureRecord onlyMeeting() const {
        const QList<MeetingCaptureRecord> meetings = library_->fetchMeetings({});
        // A non-fatal check, since GoogleTest's fatal ones cannot be used in a function that
        // returns a value. With no meeting at all, the next line returns a default record instead
        // of reading past the end.
        EXPECT_EQ(meetings.size(), 1);
        return meetings.value(0);
    }
    MeetingCaptureRecord saved(const QUuid& id) const { return library_->meeting(id).value(); }
    QList<TranscriptionRecord> libraryRecords() const { return library_->fetchRecords({}); }

    // A fixed recommendation whose profile can be compared by value after it has travelled through
    // an import.
    static TranscriptionReprocessRecommendation speechAware() {
        return {.title = QStringLiteral("Re-run speech-aware"),
                .detail = QStringLiteral("Cuts at speech."),
                .profile = {.id = QStringLiteral("speech-aware"),
                            .displayName = QStringLiteral("Speech-aware pass"),
                            .languageOverride = QStringLiteral("en")}};
    }

    MeetingProviderFixture provider_;
    // Picked files and imported copies live in separate temporary folders, so a test can delete
    // the meetings folder without losing its sources. Both are removed when the fixture is
    // destroyed.
    QTemporaryDir media_;
    QTemporaryDir folders_;
    ScriptedImportEngine engine_;
    std::unique_ptr<TranscriptionHistoryManager> history_;
    // A fixed time in UTC, so results do not depend on the machine's clock or time zone.
    QDateTime now_ = QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC);
    std::optional<qint64> capBytes_;
    bool summaryFails_ = false;
    // One entry per drafting attempt, in order; it stays empty when the quality gate skips the
    // summary.
    QList<std::optional<MeetingSummarizationConfiguration>> summaryConfigurations_;
    // Each meeting's statuses as the published list showed them.
    QHash<QUuid, QStringList> statuses_;
};

} // namespace velmora::test
