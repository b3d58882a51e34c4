#pragma once

#include "Support/ManualClock.h"
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Dictation/InterruptedTakeRecovery.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Platform/Audio/SoundFileReader.h"
#include "VelmoraCore/Presentation/FailedRecordMessage.h"
#include "VelmoraCore/Support/FileOperations.h"

#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace dantrel::test {

// A dictation's record as the real program left it in the library file of
// the standard data folder, for the tests that end the program mid-take.
//
// Kept in this header alone: only programs that link VelmoraCore use it.
struct LibraryTake {
    // What the record says went wrong; none for a finished take.
    std::optional<velmora::RecordingFailure> failure;
    QString text;
    // The frames of its audio, as a reader that trusts the header reads
    // them; -1 when the record keeps no audio.
    qint64 frames = -1;
    // The recognizer's text before the clean-up, when the record keeps it.
    std::optional<QString> rawText;
    // The file of its audio, when the record keeps one.
    std::optional<std::filesystem::path> audio;

    // Every record in the library file, newest first.
    static std::vector<LibraryTake> inTheLibrary() {
        using namespace velmora;
        ManualClock clock;
        const std::shared_ptr<FileOperations> files = FileOperations::standard();
        TranscriptionHistoryManager::Dependencies dependencies{.clock = clock};
        dependencies.dataLocations = VelmoraDataLocations::resolve(files);
        dependencies.retainedRecordingStore = std::make_shared<RetainedRecordingStore>(
            files, dependencies.dataLocations.retainedRecordingsDirectory,
            [] { return std::optional<qint64>(); });
        dependencies.fileOperations = files;
        const TranscriptionHistoryManager history(std::move(dependencies));
        std::vector<LibraryTake> takes;
        for (const TranscriptionRecord& record : history.completeRecords(history.records().toList())
                                                     .value_or(QList<TranscriptionRecord>{})) {
            const std::optional<std::filesystem::path> audio = history.playbackURL(record);
            takes.push_back(LibraryTake{FailedRecordMessage::failure(record), record.text,
                                        audio ? SoundFileReader(*audio).frameCount() : -1,
                                        record.rawText, audio});
        }
        return takes;
    }

    // The frames of each take a launch put into the library as
    // interrupted with message (what ended it), newest first.
    static std::vector<qint64> interruptedFramesInTheLibrary(const QString& message) {
        std::vector<qint64> frames;
        for (const LibraryTake& take : inTheLibrary()) {
            if (take.failure && take.failure->message() == message) {
                frames.push_back(take.frames);
            }
        }
        return frames;
    }
};

} // namespace dantrel::test
