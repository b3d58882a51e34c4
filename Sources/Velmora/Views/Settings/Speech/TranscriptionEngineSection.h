#pragma once

#include "VelmoraCore/Engines/Selection/TranscriptionEnginePreference.h"
#include "VelmoraCore/Engines/TranscriptionEngineFactory.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QPushButton;

namespace velmora {

class AppState;
class ParakeetEngineCard;
class ParakeetModelManager;
class SDivider;
class SSection;
class VLLabel;
class VLSymbolLabel;
class WhisperModelManager;

// The "Speech Engine" section of the Dictation page: the engine menu, the
// engine in use with a note on what Automatic does (and, while its local
// model is missing or would not load, the download that fixes it), and,
// while Parakeet is
// chosen, a warning until its model is downloaded and the on-device card.
// Its only write is the application state's engine preference; everything
// else is read from the state and, through an engine factory over the two
// model managers, whenever one of them changes.
class TranscriptionEngineSection final : public QWidget {
    Q_OBJECT

public:
    struct Environment {
        // Whether this machine runs the on-device Parakeet engine; the
        // engine factory's processor test when empty.
        std::function<bool()> runsParakeet{};
        // Must be handed in.
        ContinuousClock* clock = nullptr;
    };

    TranscriptionEngineSection(AppState& appState, WhisperModelManager& modelManager,
                               ParakeetModelManager& parakeetModel, Environment environment,
                               QWidget* parent = nullptr);
    ~TranscriptionEngineSection() override;

    // The menu's entries, in order: Automatic, Whisper, Parakeet on a
    // machine that runs it, Apple Speech where the platform offers it,
    // OpenAI, Deepgram, Groq. The hosted service is never offered.
    static QList<TranscriptionEnginePreference> availablePreferences(bool runsParakeet,
                                                                     bool platformSpeechAvailable);
    QList<TranscriptionEnginePreference> availablePreferences() const;
    // The note under the engine in use; none unless the preference is
    // Automatic. It says the local engine is in use only while the local
    // engine's readiness says it can transcribe.
    std::optional<QString> automaticFootnote() const;
    // Under Automatic, the title of the local model's fix the readiness
    // names ("Download Small (466 MB)", "Download again"); none otherwise.
    std::optional<QString> localModelFixTitle() const;
    static QString parakeetWarningText();

    SSection& section() const { return *section_; }
    QComboBox& enginePicker() const { return *picker_; }
    ParakeetEngineCard& parakeetCard() const { return *card_; }
    QPushButton& localModelFixButton() const { return *fix_; }

private:
    QWidget* buildEngineRow();
    QWidget* buildCurrentEngineRow();
    QWidget* buildParakeetWarning();
    void refresh();
    void choose(int index);
    void downloadLocalModel();

    AppState& appState_;
    WhisperModelManager& modelManager_;
    ParakeetModelManager& parakeetModel_;
    // Answers which engines this machine offers and whether Parakeet's model
    // is there.
    const TranscriptionEngineFactory engines_;
    ContinuousClock& clock_;
    SSection* section_ = nullptr;
    QComboBox* picker_ = nullptr;
    VLLabel* summary_ = nullptr;
    VLLabel* footnote_ = nullptr;
    QPushButton* fix_ = nullptr;
    SDivider* parakeetDivider_ = nullptr;
    QWidget* parakeetWarning_ = nullptr;
    ParakeetEngineCard* card_ = nullptr;
};

} // namespace velmora
