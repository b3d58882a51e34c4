#pragma once

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Engines/Whisper/WhisperModel.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// Whether the chosen speech engine can transcribe right now, and if not,
// what is missing and the one action that fixes it. Every place that says
// "ready" about dictation (the home screen's hero and readiness panel, the
// tray popover, the diagnostics, onboarding's last step) reads its words
// from here, so none of them can say ready while another says not.
struct DictationEngineReadiness {
    enum class State {
        // The engine can transcribe now.
        ready,
        // A local engine is chosen and no model is on this computer.
        noModel,
        // No usable model yet, and one is downloading (also the damaged
        // one, downloaded again).
        modelDownloading,
        // The model that would be used is on disk but is not a usable file.
        modelDamaged,
        // A cloud provider is chosen and its API key is missing.
        cloudWithoutKey,
        // The hosted service is chosen and nobody is signed in.
        signedOut,
    };

    // The one action that fixes a state that is not ready.
    enum class Fix { none, downloadModel, addAPIKey, signIn };

    // What the verdict is read from.
    struct Inputs {
        TranscriptionBackend selectedBackend = TranscriptionBackend::whisperLocal;
        std::optional<QString> activeModelId{};
        QList<WhisperModel> downloadedModels{};
        // Model id to the completed fraction of a running download.
        QMap<QString, double> downloadProgress{};
        // Downloaded models whose file is not a usable model.
        QStringList damagedModelIds{};
        // The chosen cloud provider's API key is stored.
        bool hasCloudKey = true;
        // An account session exists (the hosted service needs one).
        bool isSignedIn = true;
        // The model offered when none is there (recommendedFirstModel).
        WhisperModel recommendedModel{};
    };

    State state = State::ready;
    // The model the texts name: the one used, downloading, damaged or
    // offered.
    std::optional<WhisperModel> model;
    double downloadFraction = 0.0;
    // The chosen engine's name ("Whisper", "OpenAI", "Dantrel Cloud").
    QString engineName;

    static DictationEngineReadiness evaluate(const Inputs& inputs);

    bool canTranscribe() const { return state == State::ready; }
    // A local model is what is missing (no model, downloading, damaged).
    bool needsLocalModel() const;
    Fix fix() const;
    // One line: what is missing ("Choose a Whisper model"), or for ready
    // "Ready to capture your voice".
    QString headline() const;
    // A sentence saying why and what fixes it.
    QString detail() const;
    // The words of noModel, which the workspace readiness says as well for
    // a local engine without a usable model.
    static inline const QString noModelHeadline = QStringLiteral("Choose a Whisper model");
    static inline const QString noModelDetail =
        QStringLiteral("Download one Whisper model so dictation can start instantly without "
                       "asking you to switch engines.");
    // The fixing action's button title ("Download Small (466 MB)", for a
    // damaged model "Download again", which replaces its file); empty when
    // nothing is to be done (ready, downloading).
    QString fixTitle() const;
    // The short status of the diagnostics row ("Ready", "No model",
    // "Downloading 40%", "Damaged", "Needs API key", "Signed out").
    QString statusValue() const;

    bool operator==(const DictationEngineReadiness&) const = default;
};

} // namespace velmora
