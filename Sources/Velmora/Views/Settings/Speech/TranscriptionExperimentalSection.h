#pragma once

#include "SpeechSectionEnvironment.h"

#include <QWidget>

namespace velmora {

class SSection;
class SToggle;
class VLLabel;

// The two beta switches of dictation: live streaming transcription
// ("streamingEnabled") and speaker diarization ("diarizationEnabled").
// Streaming can be switched only while the effective backend stored under
// "selectedBackend" is exactly local Whisper (an absent key counts as
// Whisper); otherwise its switch is greyed out, keeping its stored value,
// and a warning explains why. Diarization can always be switched.
class TranscriptionExperimentalSection : public QWidget {
    Q_OBJECT

public:
    explicit TranscriptionExperimentalSection(SpeechSectionEnvironment environment,
                                              QWidget* parent = nullptr);

    // True only for the exact raw value of the local Whisper backend.
    static bool isWhisperBackend(const QString& selectedBackendRaw);
    // The "Beta" badge placed beside each switch.
    static QWidget* betaBadge();

    SSection& section() const { return *section_; }
    SToggle& streamingToggle() const { return *streaming_; }
    VLLabel& streamingExplanation() const { return *streamingExplanation_; }
    SToggle& diarizationToggle() const { return *diarization_; }

private:
    QWidget* buildStreamingRow();
    QWidget* buildDiarizationRow();
    bool backendIsWhisper() const;
    void refresh();

    const SpeechSectionEnvironment environment_;
    SSection* section_;
    SToggle* streaming_ = nullptr;
    VLLabel* streamingExplanation_ = nullptr;
    SToggle* diarization_ = nullptr;
};

} // namespace velmora
