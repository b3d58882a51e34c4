// Fills the real-speech cache with the whisper.cpp files the suite decodes
// with, as a user would get them: the program's own download from the model
// hub first, and only where the hub does not serve a file, the hub's Whisper
// weights (fetched by the RealSpeechRuntime setup) written in whisper.cpp's
// format by Tests/RealSpeech/convert_whisper_to_ggml.py. A file kept from an
// earlier run is used again when its size and hash still match.
#include "Support/EventLoopWait.h"
#include "Support/RealSpeech/RealSpeechCache.h"
#include "Support/RealSpeech/ReferenceRecognizers.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using dantrel::test::RealSpeechCache;
using namespace std::chrono_literals;

// Ties a model of the program's catalogue to the hub repository its weights are converted from
// when the download is refused.
struct HubWeights {
    const char* catalogueId;
    const char* repository;
};

// Both tests walk this table. An id added here must be in WhisperModelCatalog, because the lookup
// is dereferenced unchecked.
constexpr HubWeights weights[] = {
    {"ggml-tiny.en", "openai/whisper-tiny.en"},
    {"ggml-base.en", "openai/whisper-base.en"},
    {"ggml-base", "openai/whisper-base"},
    // Only the Parakeet benchmark compares with it.
    {"ggml-small", "openai/whisper-small"},
};

QString fingerprintPath(const QString& model) {
    return model + QStringLiteral(".sha256");
}

// "<size> <sha256>" of a file; empty when it cannot be read.
QString fingerprint(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the open file through to its end, so the model need not be held in memory as a whole.
    hash.addData(&file);
    return QString::number(file.size()) + u' ' + QString::fromLatin1(hash.result().toHex());
}

QString storedFingerprint(const QString& model) {
    QFile file(fingerprintPath(model));
    // Trimming takes off the newline storeFingerprint writes; with it left on, no stored line
    // would ever equal a fresh fingerprint.
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed()
                                          : QString();
}

bool keptFileStillMatches(const QString& model) {
    const QString stored = storedFingerprint(model);
    // A missing stamp and an unreadable model both give an empty string, so without the first
    // check the two would count as a match. The hash of the whole model comes last and is computed
    // only when a stamp and a model are there.
    return !stored.isEmpty() && QFileInfo::exists(model) && stored == fingerprint(model);
}

void storeFingerprint(const QString& model) {
    QFile file(fingerprintPath(model));
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(fingerprint(model).toLatin1() + '\n');
}

// What the program's own download of one catalogue model came to.
struct ProgramDownload {
    bool installed = false;
    bool sawProgress = false;
    QString error;
    bool errorNeedsNetwork = false;
    // Names of plain and hidden files in the models folder once the wait is over; subfolders are
    // not listed.
    QStringList filesLeft;
};

ProgramDownload downloadWithTheProgram(const velmora::WhisperModel& model, const QString& folder) {
    // The settings go into a throwaway folder, so the run neither reads nor changes those of an
    // installed program. The folder and the clock are declared before the manager because it uses
    // them: locals are destroyed in reverse order, so both outlive it.
    const QTemporaryDir settingsFolder;
    velmora::BootTimeClock clock;
    velmora::WhisperModelManager::Environment environment;
    environment.defaults = std::make_shared<velmora::UserDefaultsStore>(
        settingsFolder.filePath(QStringLiteral("settings.json")));
    environment.modelsDirectory = folder;
    environment.clock = &clock;
    velmora::WhisperModelManager manager(environment);

    ProgramDownload download;
    // Connected before the download starts, so that no early progress is missed. Once a fraction
    // above 0 was seen the flag stays set, even if the value later drops back or its entry goes
    // away.
    QObject::connect(&manager, &velmora::WhisperModelManager::downloadProgressChanged, &manager,
                     [&] {
                         const double fraction = manager.downloadProgress().value(model.id, 0.0);
                         download.sawProgress = download.sawProgress || fraction > 0.0;
                     });
    manager.downloadModel(model);
    // The download advances through the event loop, so the wait has to run it. It ends with the
    // model installed, with an error, or after 15 minutes.
    const bool finished = dantrel::test::runEventLoopUntil(
        [&] { return manager.isDownloaded(model) || manager.downloadError().has_value(); }, 15min);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. After a
    // timeout the result is still filled in and returned.
    EXPECT_TRUE(finished) << "the program's download of " << model.id.toStdString()
                          << " neither finished nor failed";
    download.installed = manager.isDownloaded(model);
    download.error = manager.downloadError().value_or(QString());
    download.errorNeedsNetwork = manager.downloadErrorNeedsNetwork();
    download.filesLeft = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    return download;
}

// Returns an empty string on success and otherwise the reason for the failure.
QString convertFromHubWeights(const HubWeights& entry, const QString& target) {
    const QString snapshot = RealSpeechCache::hubSnapshot(QString::fromLatin1(entry.repository));
    if (snapshot.isEmpty()) {
        return QStringLiteral("the RealSpeechRuntime setup fetched no snapshot of ") +
               QString::fromLatin1(entry.repository);
    }
    QProcess converter;
    converter.start(
        RealSpeechCache::python(),
        {RealSpeechCache::script(QStringLiteral("convert_whisper_to_ggml.py")), snapshot, target});
    // The limit is 600,000 ms, ten minutes. The wait also fails when python cannot be started, and
    // the exit code is looked at only once the process has finished. A converter still running at
    // the limit is killed when the QProcess is destroyed.
    if (!converter.waitForFinished(600'000) || converter.exitCode() != 0) {
        return QStringLiteral("convert_whisper_to_ggml.py failed: ") +
               QString::fromUtf8(converter.readAllStandardError()).trimmed();
    }
    return {};
}

TEST(RealWhisperWeights, EveryModelComesFromTheProgramsDownloadOrTheHubsWeights) {
    // Neither the rename nor the conversion below is given a folder to make, so it must exist
    // first; mkpath also succeeds when it already does.
    ASSERT_TRUE(QDir().mkpath(RealSpeechCache::folder() + QStringLiteral("/whisper")));
    for (const HubWeights& entry : weights) {
        const velmora::WhisperModel model =
            *velmora::WhisperModelCatalog::model(QString::fromLatin1(entry.catalogueId));
        const QString kept = RealSpeechCache::whisperModel(model.id);
        SCOPED_TRACE(model.id.toStdString());
        if (keptFileStillMatches(kept)) {
            continue;
        }
        // QFile::rename does not overwrite, so an outdated model must go before the new one can
        // take its place. Its stamp goes too, so that an interrupted run leaves no stamp for a
        // model that is not there.
        QFile::remove(kept);
        QFile::remove(fingerprintPath(kept));

        // A new folder for each model: what is left in it can only come from this download. It is
        // deleted at the end of the pass, so an installed file has to be moved out before then.
        const QTemporaryDir models;
        const ProgramDownload download = downloadWithTheProgram(model, models.path());
        // With no network the test stops here instead of converting: the fallback is meant for
        // files the hub refuses, not for a hub out of reach.
        ASSERT_FALSE(download.errorNeedsNetwork)
            << "The model hub at huggingface.co cannot be reached (" << download.error.toStdString()
            << "): the real-speech tests fetch their Whisper weights from it once per machine.";
        if (download.installed) {
            EXPECT_TRUE(download.sawProgress);
            // The temporary folder may be on another file system; QFile::rename then copies the
            // file and removes the source.
            ASSERT_TRUE(QFile::rename(models.filePath(model.name), kept));
        } else {
            // The hub refused this file: the download says so and leaves
            // nothing behind in the models folder.
            EXPECT_FALSE(download.error.isEmpty());
            EXPECT_TRUE(download.filesLeft.isEmpty())
                << download.filesLeft.join(u' ').toStdString();
            // The conversion writes under a different name and is renamed only after it passed
            // validation, so a half-written file never sits at the path the suite loads from.
            const QString partial = kept + QStringLiteral(".part");
            const QString failure = convertFromHubWeights(entry, partial);
            ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
            // Holds the reason for a rejection, and nothing when the file is accepted.
            const auto invalid =
                velmora::WhisperModelManager::validateDownloadedModel(partial, model.sizeBytes);
            ASSERT_FALSE(invalid.has_value()) << invalid->toStdString();
            ASSERT_TRUE(QFile::rename(partial, kept));
        }
        // Reached only when the model is in its place, since every failed ASSERT above leaves the
        // test. The next run compares the file with this stamp and skips the download.
        storeFingerprint(kept);
    }
}

// The written files decode whisper.cpp's own sample to the transcript
// whisper.cpp documents for it, through whisper.cpp's own program.
TEST(RealWhisperWeights, WhisperCliHearsItsOwnSampleWithEveryModel) {
    const QString sample = QStringLiteral(DANTREL_WHISPER_SAMPLES_DIR "/jfk.wav");
    for (const HubWeights& entry : weights) {
        // Reads the files the test above put in place, so it relies on that one having run, now or
        // earlier on this machine.
        const QString model = RealSpeechCache::whisperModel(QString::fromLatin1(entry.catalogueId));
        SCOPED_TRACE(entry.catalogueId);
        ASSERT_REAL_SPEECH_READY(model, RealSpeechCache::whisperCli());
        dantrel::test::ReferenceRecognizers::WhisperCliOptions options;
        options.threads = 4;
        QString error;
        const auto heard =
            dantrel::test::ReferenceRecognizers::whisperCli(model, sample, options, error);
        ASSERT_TRUE(heard.has_value()) << error.toStdString();
        // The models may differ in capitals and punctuation, so the case is ignored and the phrase
        // stops before the sentence's first comma.
        EXPECT_TRUE(heard->text.contains(QStringLiteral("ask not what your country can do for you"),
                                         Qt::CaseInsensitive))
            << heard->text.toStdString();
        // ggml-base and ggml-small are multilingual, so unlike the two .en models they could
        // report another language.
        EXPECT_EQ(heard->language, QStringLiteral("en"));
    }
}

} // namespace
