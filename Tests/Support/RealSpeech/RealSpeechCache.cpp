/*
 * Turns names into paths under one cache folder, or under the source and build trees for the
 * scripts and whisper-cli. Most methods just join strings and don't look at the disk, so a
 * returned path may not exist yet. The two snapshot lookups do read a JSON file, and they give an
 * empty string when it holds no answer. missing() is the step that checks, so a test passes its
 * paths through it before running anything on them.
 */
#include "RealSpeechCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace dantrel::test {

QString RealSpeechCache::folder() {
    // A variable set to an empty string counts as unset, so the home folder is used.
    const QString named = qEnvironmentVariable("DANTREL_TEST_CACHE");
    if (!named.isEmpty()) {
        return named;
    }
    // Not XDG_CACHE_HOME: the test programs point it at their own folder.
    return QDir::homePath() + QStringLiteral("/.cache/dantrel-tests");
}

QString RealSpeechCache::whisperModel(const QString& id) {
    return folder() + QStringLiteral("/whisper/") + id + QStringLiteral(".bin");
}

QString RealSpeechCache::fasterWhisperModel(const QString& size) {
    return folder() + QStringLiteral("/faster-whisper/") + size;
}

QString RealSpeechCache::python() {
    return folder() + QStringLiteral("/venv/bin/python");
}

QString RealSpeechCache::script(const QString& name) {
    // The macro is joined to the literal at compile time, so it has to be a string literal itself,
    // and the path is fixed to the tree this was built from.
    return QStringLiteral(DANTREL_SOURCE_DIR "/Tests/RealSpeech/") + name;
}

QString RealSpeechCache::whisperCli() {
    return QStringLiteral(DANTREL_BUILD_DIR "/whisper-cli");
}

namespace {

QString snapshotIn(const QString& snapshotsFile, const QString& repository) {
    QFile file(snapshotsFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // An unreadable document, an unknown repository and a value that is not a string end the same
    // way: Qt's JSON classes answer with empty values, and the result is an empty string.
    return QJsonDocument::fromJson(file.readAll()).object().value(repository).toString();
}

} // namespace

QString RealSpeechCache::hubSnapshot(const QString& repository) {
    return snapshotIn(folder() + QStringLiteral("/hub-snapshots.json"), repository);
}

QString RealSpeechCache::parakeetPython() {
    return folder() + QStringLiteral("/parakeet-venv/bin/python");
}

QString RealSpeechCache::parakeetCheckpoint() {
    return snapshotIn(folder() + QStringLiteral("/parakeet-hub-snapshots.json"),
                      QStringLiteral("nvidia/parakeet-tdt-0.6b-v3"));
}

QString RealSpeechCache::parakeetModelsRoot() {
    return folder() + QStringLiteral("/kestrune/Models");
}

QString RealSpeechCache::missing(const QStringList& paths) {
    for (const QString& path : paths) {
        // An empty path is what a failed snapshot lookup returns. It is tested on its own so that
        // the message can put "(a hub snapshot)" where there is no path to show.
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            return QStringLiteral("Real-speech file missing: %1. The setup tests RealSpeechRuntime "
                                  "and RealSpeechWeights (for Parakeet also "
                                  "ParakeetReferenceRuntime and ParakeetModelFolder) fetch it "
                                  "from the model hub (huggingface.co) once per machine; see "
                                  "their output.")
                .arg(path.isEmpty() ? QStringLiteral("(a hub snapshot)") : path);
        }
    }
    return {};
}

} // namespace dantrel::test
