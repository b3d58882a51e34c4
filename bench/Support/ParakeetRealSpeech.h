#pragma once

// Where the Parakeet real-speech benchmarks find what the suite's Parakeet
// setup tests keep in the test cache (Support/RealSpeech/RealSpeechCache.h):
// the publisher's v3 checkpoint as the hub client downloaded it and the
// Python environment of its reference (transformers' ParakeetForTDT), both
// from ParakeetReferenceRuntime, and the program's model folder converted
// from that checkpoint, from ParakeetModelFolder.

#include "Kestrune/ASR/Parakeet/Conversion/ParakeetCheckpoint.h"
#include "Kestrune/Repo.h"
#include "Support/RealSpeech/RealSpeechCache.h"

#include <QFileInfo>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace dantrel::bench {

class ParakeetRealSpeech {
public:
    ParakeetRealSpeech() = delete;

    // The hub repository of the checkpoint.
    static QString checkpointRepository() { return QStringLiteral("nvidia/parakeet-tdt-0.6b-v3"); }

    // The local folder of the checkpoint's snapshot; empty before the setup
    // fetched it.
    static QString checkpointFolder() { return test::RealSpeechCache::parakeetCheckpoint(); }

    // The reference environment's interpreter.
    static QString referencePython() { return test::RealSpeechCache::parakeetPython(); }

    // Empty when the checkpoint's files the conversion reads are there;
    // else the first one missing and the setup test that fetches it.
    static std::string checkpointMissing() {
        const QString folder = checkpointFolder();
        if (folder.isEmpty()) {
            return "the publisher's Parakeet v3 checkpoint is not in the test cache (no " +
                   checkpointRepository().toStdString() + " in " +
                   test::RealSpeechCache::folder().toStdString() +
                   "/parakeet-hub-snapshots.json); " + fetchedBy;
        }
        const std::optional<kestrune::ParakeetCheckpoint> checkpoint =
            kestrune::ParakeetCheckpoint::forRepo(kestrune::Repo::parakeetV3);
        for (const std::string_view file : checkpoint->files) {
            const QString path = folder + QLatin1Char('/') + QLatin1String(file);
            if (!QFileInfo::exists(path)) {
                return "the Parakeet v3 checkpoint lacks " + path.toStdString() + "; " + fetchedBy;
            }
        }
        return {};
    }

    // Empty when the reference can run (its environment and the
    // checkpoint); else what is missing and the setup test that makes it.
    static std::string referenceMissing() {
        if (!QFileInfo::exists(referencePython())) {
            return "the Parakeet reference's environment is missing: " +
                   referencePython().toStdString() +
                   "; the setup test ParakeetReferenceRuntime installs it from the package index";
        }
        return checkpointMissing();
    }

    // The program's v3 model folder, named after its repository as the
    // package looks for it, in the cache's models root.
    static QString modelFolder() {
        return test::RealSpeechCache::parakeetModelsRoot() +
               QStringLiteral("/parakeet-tdt-0.6b-v3");
    }

private:
    static constexpr const char* fetchedBy =
        "the setup test ParakeetReferenceRuntime fetches it from the model hub";
};

} // namespace dantrel::bench
