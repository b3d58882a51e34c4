#pragma once

// Where the Parakeet real-speech benchmarks find what the suite's Parakeet
// setup tests keep in the test cache (Support/RealSpeech/RealSpeechCache.h):
// the publisher's v3 checkpoint as the hub client downloaded it and the
// Python environment of its reference (transformers' ParakeetForTDT), both
// from ParakeetReferenceRuntime, and the program's model folder converted
// from that checkpoint, from ParakeetModelFolder.

#include "Support/RealSpeech/RealSpeechCache.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace dantrel::bench {

class ParakeetRealSpeech {
public:
    ParakeetRealSpeech() = delete;

    // The hub repository of the checkpoint.
    static QString checkpointRepository() { return QStringLiteral("nvidia/parakeet-tdt-0.6b-v3"); }

    // The local folder of the checkpoint's snapshot; empty before the setup
    // fetched it.
    static QString checkpointFolder() {
        QFile file(test::RealSpeechCache::folder() +
                   QStringLiteral("/parakeet-hub-snapshots.json"));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QJsonDocument::fromJson(file.readAll())
            .object()
            .value(checkpointRepository())
            .toString();
    }

    // The reference environment's interpreter.
    static QString referencePython() {
        return test::RealSpeechCache::folder() + QStringLiteral("/parakeet-venv/bin/python");
    }

    // The program's v3 model folder, named after its repository as the
    // package looks for it, in the cache's models root.
    static QString modelFolder() {
        return test::RealSpeechCache::folder() +
               QStringLiteral("/kestrune/Models/parakeet-tdt-0.6b-v3");
    }
};

} // namespace dantrel::bench
