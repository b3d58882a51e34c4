/*
 * Lays out the settings that end a recording by itself: the auto-stop switch, a group of silence
 * rows shown while that switch is on, and a menu for the maximum length. Controls write to the
 * preferences store, and the section follows the four keys and refreshes the matching control, so
 * a change made by a preset button reaches the slider by way of the store. The key of the switch
 * also drives the visibility of the group. The build methods fill the member pointers that the
 * callbacks and the visibility object use, so they have to run before either is set up.
 */
#include "TranscriptionRecordingLimitsSection.h"

#include "Velmora/Design/Motion/VLAnimatedVisibility.h"
#include "Velmora/Design/Motion/VLTransition.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Settings/PreferenceBinding.h"
#include "Velmora/Views/Settings/PreferenceReading.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "Velmora/Views/Settings/SettingsChoiceMenu.h"
#include "Velmora/Views/Settings/SettingsDisclosureGroup.h"
#include "Velmora/Views/Settings/SettingsMenuRow.h"
#include "Velmora/Views/Settings/SettingsScaleSlider.h"
#include "Velmora/Views/Settings/SettingsSegmentedPicker.h"
#include "Velmora/Views/Settings/SettingsSmallButton.h"
#include "VelmoraCore/Preferences/AppPreferencesDefaults.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Settings/Speech/DecimalText.h"
#include "VelmoraCore/Settings/Speech/SettingsSliderScale.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

using Keys = AppPreferencesKeys;
using Defaults = AppPreferencesDefaults;

constexpr int durationPickerWidth = 260;
// These two travel together into the threshold slider, slider width first and readout width
// second.
constexpr int thresholdSliderWidth = 160;
constexpr int thresholdReadoutWidth = 44;

// One shortcut button of the sensitivity row. The threshold is the exact number a click stores;
// the object name is a plain C string that goes on to the button factory.
struct SensitivityPreset {
    const char* objectName;
    QString label;
    double threshold;
    QString tooltip;
};

// Built on the first call and kept for the rest of the run, so the returned reference stays valid
// for the loop that makes the buttons. List order is button order.
const QList<SensitivityPreset>& sensitivityPresetList() {
    static const QList<SensitivityPreset> presets{
        {"quietPreset", QStringLiteral("Quiet"), 0.01,
         QStringLiteral("Very quiet threshold \u2014 for silent rooms")},
        {"normalPreset", QStringLiteral("Normal"), 0.02,
         QStringLiteral("Balanced threshold \u2014 recommended for most environments")},
        {"noisyPreset", QStringLiteral("Noisy"), 0.05,
         QStringLiteral("Higher threshold \u2014 for noisy environments")},
    };
    return presets;
}

// Keeps the order of the options, so that position i in a control is position i in the list. The
// write callbacks depend on this when they turn a chosen index back into seconds.
QStringList labels(const QList<TranscriptionRecordingLimitsSection::DurationOption>& options) {
    QStringList shown;
    for (const auto& option : options) {
        shown.append(option.second);
    }
    return shown;
}

// Passing the owner to the layout's constructor installs it on that widget, so the owner must not
// have a layout yet. Margins are zeroed because Qt would otherwise add the style's default ones.
QVBoxLayout* stack(QWidget* owner, int spacing) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

} // namespace

TranscriptionRecordingLimitsSection::TranscriptionRecordingLimitsSection(
    SpeechSectionEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(environment.resolved()) {
    setObjectName(QStringLiteral("transcriptionRecordingLimitsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    section_ = new SSection(environment_.resolvedClock(), QStringLiteral("Recording Limits"),
                            QStringLiteral("Auto-stop ends recording after silence. Max duration "
                                           "prevents accidental long recordings."),
                            this);
    column->addWidget(section_);

    // The switch is bound to the same key and fallback that autoStopEnabled() reads, so the switch
    // and the visibility of the group agree even when nothing is stored.
    autoStop_ = new SToggle(
        QStringLiteral("Auto-stop on silence"),
        QStringLiteral("Automatically stop recording when silence is detected for the configured "
                       "duration"),
        PreferenceBinding::boolean(environment_.defaults, Keys::silenceAutoStop,
                                   Defaults::silenceAutoStop));
    autoStop_->setObjectName(QStringLiteral("silenceAutoStopToggle"));
    autoStop_->setToolTip(
        QStringLiteral("Ends recording after sustained silence so you don't have to press stop"));
    section_->addWidget(new SRow(autoStop_, nullptr, environment_.resolvedClock()));
    section_->addWidget(buildSilenceGroup());
    section_->addWidget(new SDivider);
    section_->addWidget(buildMaxDurationRow());

    // Needs silenceGroup_, which buildSilenceGroup() has set above. The group starts in the state
    // the store gives, and a reduced-motion setting that is absent counts as off.
    silenceVisibility_ =
        new VLAnimatedVisibility(*silenceGroup_,
                                 VLTransition::moveAndFade(VLTransition::Edge::top)
                                     .forReducedMotion(environment_.reduceMotion.value_or(false)),
                                 autoStopEnabled(), environment_.resolvedClock());

    // Each key has its own callback, so moving the slider does not refresh the duration picker or
    // the menu. Auto-stop goes through a method because it also shows or hides the group.
    environment_.follow(*this, {Keys::silenceAutoStop}, [this] { autoStopChanged(); });
    environment_.follow(*this, {Keys::silenceDuration}, [this] { silenceDuration_->refresh(); });
    environment_.follow(*this, {Keys::silenceThreshold}, [this] { threshold_->refresh(); });
    environment_.follow(*this, {Keys::maxRecordingDuration}, [this] { maxDuration_->refresh(); });
}

// Seconds are stored, not positions: "2 minutes" is index 3 and stores 120. Entries can therefore
// be added or reordered without changing what a stored value means, as long as labels and lookups
// both use this list.
const QList<TranscriptionRecordingLimitsSection::DurationOption>&
TranscriptionRecordingLimitsSection::durationOptions() {
    static const QList<DurationOption> options{
        {0, QStringLiteral("Unlimited")},    {30, QStringLiteral("30 seconds")},
        {60, QStringLiteral("1 minute")},    {120, QStringLiteral("2 minutes")},
        {300, QStringLiteral("5 minutes")},  {600, QStringLiteral("10 minutes")},
        {900, QStringLiteral("15 minutes")},
    };
    return options;
}

// The first entry, 1.5, is why the options hold a double rather than an integer.
const QList<TranscriptionRecordingLimitsSection::DurationOption>&
TranscriptionRecordingLimitsSection::silenceDurationOptions() {
    static const QList<DurationOption> options{
        {1.5, QStringLiteral("1.5s")}, {2, QStringLiteral("2s")}, {3, QStringLiteral("3s")},
        {5, QStringLiteral("5s")},     {8, QStringLiteral("8s")},
    };
    return options;
}

// The leading divider sits inside the group rather than in the section, so that hiding the group
// leaves no stray line under the switch.
QWidget* TranscriptionRecordingLimitsSection::buildSilenceGroup() {
    silenceGroup_ = new QWidget;
    silenceGroup_->setObjectName(QStringLiteral("silenceGroup"));
    QVBoxLayout* group = stack(silenceGroup_, 0);
    group->addWidget(new SDivider);
    group->addWidget(buildDurationRow());
    group->addWidget(new SDivider);
    group->addWidget(buildSensitivityRow());
    return silenceGroup_;
}

QWidget* TranscriptionRecordingLimitsSection::buildDurationRow() {
    // The callbacks capture this shared pointer by value, so they hold the store themselves and
    // need nothing from the section.
    const std::shared_ptr<UserDefaultsStore> defaults = environment_.defaults;
    silenceDuration_ = new SettingsSegmentedPicker(
        labels(silenceDurationOptions()),
        [defaults] {
            // Turns the stored seconds into a position: 3 gives index 2, the third segment. With
            // nothing stored, the default number of seconds is looked up instead.
            return choiceIndex(silenceDurationOptions(),
                               PreferenceReading::number(*defaults, Keys::silenceDuration,
                                                         Defaults::silenceDurationSeconds),
                               &DurationOption::first);
        },
        [defaults](int index) {
            // The reverse step: index 0 stores 1.5. The index has to lie within the list, since
            // at() does not accept -1 for "none chosen".
            defaults->setNumber(Keys::silenceDuration, silenceDurationOptions().at(index).first);
        });
    silenceDuration_->setObjectName(QStringLiteral("silenceDurationPicker"));
    silenceDuration_->setFixedWidth(durationPickerWidth);
    silenceDuration_->setToolTip(
        QStringLiteral("How long silence must last before auto-stop triggers"));

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new VLLabel(QStringLiteral("Silence duration"),
                                VLFont::font(VLTypeSize::headline), VLColor::textPrimary()));
    line->addStretch(1);
    line->addWidget(silenceDuration_, 0, Qt::AlignVCenter);
    return new SRow(line, nullptr, environment_.resolvedClock());
}

// Puts the preset buttons beside the heading and the exact slider in a collapsible part below.
// Both write the same key, so they are two ways to set one number.
QWidget* TranscriptionRecordingLimitsSection::buildSensitivityRow() {
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(VLSpacing::small);
    heading->addWidget(new VLLabel(QStringLiteral("Sensitivity"),
                                   VLFont::font(VLTypeSize::headline), VLColor::textPrimary()));
    heading->addStretch(1);
    const std::shared_ptr<UserDefaultsStore> defaults = environment_.defaults;
    for (const SensitivityPreset& preset : sensitivityPresetList()) {
        QPushButton* button =
            makeSettingsSmallButton(preset.label, preset.tooltip, preset.objectName);
        // Copied out so that the click handler holds just the number and not the whole preset with
        // its texts.
        const double threshold = preset.threshold;
        // The click touches the store and not the slider. Pressing "Noisy" stores 0.05, and the
        // callback that follows the threshold key then refreshes the slider.
        connect(button, &QPushButton::clicked, this,
                [defaults, threshold] { defaults->setNumber(Keys::silenceThreshold, threshold); });
        presets_.append(button);
        heading->addWidget(button);
    }

    // Range and steps come from the scale object and the readout text from the three-decimals
    // formatter, so neither is decided here.
    threshold_ = new SettingsScaleSlider(
        QStringLiteral("Threshold"), SettingsSliderScale::silenceThreshold(),
        PreferenceReading::numberBinding(defaults, Keys::silenceThreshold,
                                         Defaults::silenceThreshold),
        &DecimalText::threeDecimals, {thresholdSliderWidth, thresholdReadoutWidth});
    threshold_->setObjectName(QStringLiteral("silenceThresholdSlider"));
    threshold_->setToolTip(
        QStringLiteral("Lower values require quieter silence before auto-stop triggers"));

    auto* content = new QWidget;
    QVBoxLayout* lines = stack(content, VLSpacing::xSmall);
    // Replaces the zero margins set by stack() with a small gap at the top, below the disclosure
    // header.
    lines->setContentsMargins(0, VLSpacing::xSmall, 0, 0);
    auto* sliderLine = new QHBoxLayout;
    sliderLine->setContentsMargins(0, 0, 0, 0);
    sliderLine->addWidget(new VLLabel(QStringLiteral("Silence threshold"),
                                      VLFont::font(VLTypeSize::caption), VLColor::textSecondary()));
    sliderLine->addStretch(1);
    sliderLine->addWidget(threshold_, 0, Qt::AlignVCenter);
    lines->addLayout(sliderLine);
    auto* note =
        new VLLabel(QStringLiteral("Lower values require quieter silence to trigger auto-stop."),
                    VLFont::font(VLTypeSize::caption), VLColor::textTertiary());
    note->setWordWrap(true);
    lines->addWidget(note);
    fineTune_ = new SettingsDisclosureGroup(QStringLiteral("Fine-tune threshold"), content);
    fineTune_->setObjectName(QStringLiteral("fineTuneThreshold"));

    auto* row = new QVBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::small);
    row->addLayout(heading);
    row->addWidget(fineTune_);
    return new SRow(row, nullptr, environment_.resolvedClock());
}

QWidget* TranscriptionRecordingLimitsSection::buildMaxDurationRow() {
    const std::shared_ptr<UserDefaultsStore> defaults = environment_.defaults;
    maxDuration_ = new SettingsChoiceMenu(
        labels(durationOptions()),
        [defaults] {
            // Same lookup as for the silence duration: a stored 600 selects index 5, "10 minutes".
            // A number that falls between two entries is not rounded to the nearest one.
            return choiceIndex(durationOptions(),
                               PreferenceReading::number(*defaults, Keys::maxRecordingDuration,
                                                         Defaults::maxRecordingDurationSeconds),
                               &DurationOption::first);
        },
        [defaults](int index) {
            defaults->setNumber(Keys::maxRecordingDuration, durationOptions().at(index).first);
        });
    maxDuration_->setObjectName(QStringLiteral("maxRecordingDurationMenu"));
    maxDuration_->setAccessibleName(QStringLiteral("Max recording duration"));
    maxDuration_->setToolTip(
        QStringLiteral("Set a maximum recording length to prevent accidental long recordings"));
    return new SRow(new SettingsMenuRow(QStringLiteral("Max recording duration"), maxDuration_),
                    nullptr, environment_.resolvedClock());
}

// Reads the store afresh on each call instead of asking the switch, so the answer does not depend
// on whether the switch has been refreshed yet.
bool TranscriptionRecordingLimitsSection::autoStopEnabled() const {
    return PreferenceBinding::boolean(environment_.defaults, Keys::silenceAutoStop,
                                      Defaults::silenceAutoStop)
        .get();
}

// Runs when the auto-stop key changes, whether the switch or something else wrote it. The collapse
// is tested before present() is called, because it depends on the group still being hidden. If the
// group is already showing, an expanded fine-tuning part is left as the user had it.
void TranscriptionRecordingLimitsSection::autoStopChanged() {
    autoStop_->refresh();
    const bool enabled = autoStopEnabled();
    if (enabled && !silenceVisibility_->isPresented()) {
        // The rows come back as new: the fine-tuning starts collapsed again.
        fineTune_->setExpanded(false);
    }
    // Called for both values: true brings the group in and false takes it out. The stored duration
    // and threshold are not touched, so they are back when auto-stop is turned on again.
    environment_.present(*silenceVisibility_, enabled);
}

} // namespace velmora
