#pragma once

#include "SpeechSectionEnvironment.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QPushButton;

namespace velmora {

class SSection;
class SToggle;
class SettingsChoiceMenu;
class SettingsDisclosureGroup;
class SettingsScaleSlider;
class SettingsSegmentedPicker;
class VLAnimatedVisibility;

// When a dictation recording stops by itself: after a stretch of silence
// ("silenceAutoStop", with "silenceDuration" and "silenceThreshold", shown
// only while auto-stop is on) and after a maximum length
// ("maxRecordingDuration", 0 for no limit). The sensitivity presets write
// fixed thresholds and never show as chosen; a stored value that matches
// no option shows none chosen and is kept.
class TranscriptionRecordingLimitsSection : public QWidget {
    Q_OBJECT

public:
    // Seconds stored and label shown, in menu order.
    using DurationOption = QPair<double, QString>;

    explicit TranscriptionRecordingLimitsSection(SpeechSectionEnvironment environment,
                                                 QWidget* parent = nullptr);

    static const QList<DurationOption>& durationOptions();
    static const QList<DurationOption>& silenceDurationOptions();

    SSection& section() const { return *section_; }
    SToggle& autoStopToggle() const { return *autoStop_; }
    // The duration and sensitivity rows with their dividers.
    QWidget& silenceGroup() const { return *silenceGroup_; }
    SettingsSegmentedPicker& silenceDurationPicker() const { return *silenceDuration_; }
    const QList<QPushButton*>& sensitivityPresets() const { return presets_; }
    SettingsDisclosureGroup& fineTune() const { return *fineTune_; }
    SettingsScaleSlider& thresholdSlider() const { return *threshold_; }
    SettingsChoiceMenu& maxDurationMenu() const { return *maxDuration_; }

private:
    QWidget* buildSilenceGroup();
    QWidget* buildDurationRow();
    QWidget* buildSensitivityRow();
    QWidget* buildMaxDurationRow();
    bool autoStopEnabled() const;
    void autoStopChanged();

    const SpeechSectionEnvironment environment_;
    SSection* section_;
    SToggle* autoStop_ = nullptr;
    QWidget* silenceGroup_ = nullptr;
    VLAnimatedVisibility* silenceVisibility_ = nullptr;
    SettingsSegmentedPicker* silenceDuration_ = nullptr;
    QList<QPushButton*> presets_;
    SettingsDisclosureGroup* fineTune_ = nullptr;
    SettingsScaleSlider* threshold_ = nullptr;
    SettingsChoiceMenu* maxDuration_ = nullptr;
};

} // namespace velmora
