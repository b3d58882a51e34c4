#pragma once

#include "Velmora/Views/Settings/Speech/SpeechSectionEnvironment.h"
#include "VelmoraCore/Settings/Speech/WhisperEngineSettingsPresentation.h"

#include <QList>
#include <QWidget>

class QPushButton;

namespace velmora {

class SSection;
class SettingsChoiceMenu;
class SettingsDisclosureGroup;
class SettingsScaleSlider;
class VLLabel;

// The "Whisper Engine" section: the decoding temperature, beam count and
// entropy threshold of the on-device whisper.cpp engine
// ("whisperTemperature", "whisperBeamSize", "whisperEntropyThreshold").
// A summary line and a "Default"/"Custom" badge are always shown; the
// controls sit in a collapsed group with entropy presets and a reset. The
// engine reads the values again for every local transcription.
class AdvancedEngineSettingsSection : public QWidget {
    Q_OBJECT

public:
    struct BeamOption {
        QString label;
        qint64 beams;
    };

    explicit AdvancedEngineSettingsSection(SpeechSectionEnvironment environment,
                                           QWidget* parent = nullptr);

    static const QList<BeamOption>& beamOptions();

    // The three values as stored (the defaults while absent or of another
    // kind).
    WhisperEngineSettingsPresentation::Values values() const;

    SSection& section() const { return *section_; }
    VLLabel& summaryLine() const { return *summary_; }
    VLLabel& presetBadge() const { return *badge_; }
    SettingsDisclosureGroup& fineTune() const { return *fineTune_; }
    SettingsScaleSlider& temperatureSlider() const { return *temperature_; }
    SettingsChoiceMenu& beamMenu() const { return *beams_; }
    SettingsScaleSlider& entropySlider() const { return *entropy_; }
    const QList<QPushButton*>& entropyPresets() const { return entropyPresets_; }
    QPushButton& resetButton() const { return *reset_; }

private:
    QWidget* buildSummaryRow();
    QWidget* buildFineTune();
    QWidget* buildTemperatureBlock();
    QWidget* buildBeamBlock();
    QWidget* buildEntropyBlock();
    QWidget* buildResetButton();
    void resetToDefaults();
    void refresh();

    const SpeechSectionEnvironment environment_;
    SSection* section_;
    VLLabel* summary_ = nullptr;
    VLLabel* badge_ = nullptr;
    SettingsDisclosureGroup* fineTune_ = nullptr;
    SettingsScaleSlider* temperature_ = nullptr;
    SettingsChoiceMenu* beams_ = nullptr;
    SettingsScaleSlider* entropy_ = nullptr;
    QList<QPushButton*> entropyPresets_;
    QPushButton* reset_ = nullptr;
};

} // namespace velmora
