/*
 * Builds the whisper engine settings: a summary row with a preset badge, and a disclosure group
 * holding the temperature, beam size and entropy controls with a reset button. The preferences
 * store is the single source of truth, and the section keeps no copy of the values. Controls,
 * preset buttons and the reset write to the store, and the subscription made in the constructor
 * answers changes of the three keys with refresh(). That method reads the values back and updates
 * the labels and controls. The widgets must all be built before the first refresh(), which uses
 * them without null checks.
 */
#include "AdvancedEngineSettingsSection.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Settings/PreferenceReading.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SettingsChoiceMenu.h"
#include "Velmora/Views/Settings/SettingsDisclosureGroup.h"
#include "Velmora/Views/Settings/SettingsScaleSlider.h"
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
namespace Presentation = WhisperEngineSettingsPresentation;

// Both sliders take this pair of widths, and the beam menu is fixed to the first, so the three
// controls line up.
constexpr int controlWidth = 180;
constexpr int readoutWidth = 28;

// One preset button of the entropy block. The number in the label is plain text, separate from the
// threshold that gets stored, so the two must be changed together.
struct EntropyPreset {
    const char* objectName;
    QString label;
    double threshold;
    QString help;
};

VLLabel* caption(const QString& text, const QColor& color) {
    auto* label = new VLLabel(text, VLFont::font(VLTypeSize::caption), color);
    label->setWordWrap(true);
    return label;
}

// A parameter's label, flexible space and control on one line, with its
// caption under them.
QWidget* parameterBlock(const QString& label, QWidget* control, const QString& captionText) {
    // The block has no parent yet; the layout it is added to takes ownership. Its own layout must
    // remain a QVBoxLayout, because buildEntropyBlock() casts to that type to add a line below the
    // caption.
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xSmall);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(caption(label, VLColor::textSecondary()), 0, Qt::AlignVCenter);
    line->addStretch(1);
    line->addWidget(control, 0, Qt::AlignVCenter);
    column->addLayout(line);
    column->addWidget(caption(captionText, VLColor::textTertiary()));
    return block;
}

} // namespace

AdvancedEngineSettingsSection::AdvancedEngineSettingsSection(SpeechSectionEnvironment environment,
                                                             QWidget* parent)
    : QWidget(parent), environment_(environment.resolved()) {
    setObjectName(QStringLiteral("advancedEngineSettingsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    section_ =
        new SSection(environment_.resolvedClock(), QStringLiteral("Whisper Engine"),
                     QStringLiteral("Defaults are the right choice for almost everyone. Only "
                                    "adjust these when you want to tune whisper.cpp "
                                    "behavior."),
                     this);
    column->addWidget(section_);
    section_->addWidget(buildSummaryRow());
    section_->addWidget(buildFineTune());
    // The summary and badge are created with empty text, so this first call fills them in.
    refresh();

    // The list has to name each key that values() reads. A key left out would let the summary,
    // badge and controls go stale when it changes elsewhere.
    environment_.follow(
        *this, {Keys::whisperTemperature, Keys::whisperBeamSize, Keys::whisperEntropyThreshold},
        [this] { refresh(); });
}

const QList<AdvancedEngineSettingsSection::BeamOption>&
AdvancedEngineSettingsSection::beamOptions() {
    // Built on first use and shared afterwards, so the returned reference stays valid. The
    // position in the list is also the menu index, for reading as well as writing: index 2 stands
    // for 5 beams, index 3 for 8.
    static const QList<BeamOption> options{
        {QStringLiteral("Greedy (fast)"), 0},
        {QStringLiteral("2 beams"), 2},
        {QStringLiteral("5 beams (accurate)"), 5},
        {QStringLiteral("8 beams"), 8},
    };
    return options;
}

// Reads the store anew on each call and hands each read the default for its key. The designated
// initializers must follow the order in which the fields are declared.
WhisperEngineSettingsPresentation::Values AdvancedEngineSettingsSection::values() const {
    const UserDefaultsStore& defaults = *environment_.defaults;
    return {
        .temperature = PreferenceReading::number(defaults, Keys::whisperTemperature,
                                                 Defaults::whisperTemperature),
        .beamSize =
            PreferenceReading::integer(defaults, Keys::whisperBeamSize, Defaults::whisperBeamSize),
        .entropyThreshold = PreferenceReading::number(defaults, Keys::whisperEntropyThreshold,
                                                      Defaults::whisperEntropyThreshold),
    };
}

QWidget* AdvancedEngineSettingsSection::buildSummaryRow() {
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(VLSpacing::xxSmall);
    texts->addWidget(new VLLabel(QStringLiteral("Engine Configuration"),
                                 VLFont::font(VLTypeSize::headline), VLColor::textPrimary()));
    summary_ = new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textTertiary());
    summary_->setObjectName(QStringLiteral("engineSummary"));
    texts->addWidget(summary_);
    // The colour given here is provisional; refresh() sets it according to the current values.
    badge_ = new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::success());
    badge_->setObjectName(QStringLiteral("enginePresetBadge"));

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    // The texts take the spare width, which pushes the badge to the right edge.
    line->addLayout(texts, 1);
    line->addWidget(badge_, 0, Qt::AlignVCenter);
    auto* row = new SRow(line, nullptr, environment_.resolvedClock());
    row->setObjectName(QStringLiteral("engineSummaryRow"));
    return row;
}

QWidget* AdvancedEngineSettingsSection::buildFineTune() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, VLSpacing::small, 0, 0);
    column->setSpacing(VLSpacing::medium);
    column->addWidget(buildTemperatureBlock());
    column->addWidget(new SDivider);
    column->addWidget(buildBeamBlock());
    column->addWidget(new SDivider);
    column->addWidget(buildEntropyBlock());
    column->addWidget(new SDivider);
    // Left alignment keeps the button at its natural width instead of stretching it across the
    // column.
    column->addWidget(buildResetButton(), 0, Qt::AlignLeft);

    fineTune_ = new SettingsDisclosureGroup(QStringLiteral("Fine-tune parameters"), content);
    fineTune_->setObjectName(QStringLiteral("fineTuneParameters"));
    fineTune_->setContentsMargins(VLSpacing::small, VLSpacing::xSmall, VLSpacing::small,
                                  VLSpacing::xSmall);
    return fineTune_;
}

QWidget* AdvancedEngineSettingsSection::buildTemperatureBlock() {
    // The binding ties the slider to its key and default, so no change handler is needed here. The
    // summary follows through the subscription to the same key.
    temperature_ = new SettingsScaleSlider(
        QStringLiteral("Temperature"), SettingsSliderScale::temperature(),
        PreferenceReading::numberBinding(environment_.defaults, Keys::whisperTemperature,
                                         Defaults::whisperTemperature),
        &DecimalText::oneDecimal, {controlWidth, readoutWidth});
    temperature_->setObjectName(QStringLiteral("temperatureSlider"));
    temperature_->setToolTip(QStringLiteral(
        "Control randomness: 0 is deterministic, higher values add creative variation"));
    return parameterBlock(QStringLiteral("Temperature"), temperature_,
                          QStringLiteral("0 = deterministic and best for clean dictation. Higher "
                                         "values add more variation."));
}

QWidget* AdvancedEngineSettingsSection::buildBeamBlock() {
    QStringList labels;
    for (const BeamOption& option : beamOptions()) {
        labels.append(option.label);
    }
    // The write callback holds its own share of the store and doesn't need the section for it.
    const std::shared_ptr<UserDefaultsStore> defaults = environment_.defaults;
    beams_ = new SettingsChoiceMenu(
        labels,
        [this] { return choiceIndex(beamOptions(), values().beamSize, &BeamOption::beams); },
        [defaults](int index) {
            defaults->setInteger(Keys::whisperBeamSize, beamOptions().at(index).beams);
        });
    beams_->setObjectName(QStringLiteral("beamSizeMenu"));
    beams_->setAccessibleName(QStringLiteral("Beam Size"));
    beams_->setFixedWidth(controlWidth);
    beams_->setToolTip(QStringLiteral("Trade speed for accuracy by increasing beam count"));
    return parameterBlock(QStringLiteral("Beam Size"), beams_,
                          QStringLiteral("More beams improve quality but cost latency. Greedy is "
                                         "best for quick everyday dictation."));
}

QWidget* AdvancedEngineSettingsSection::buildEntropyBlock() {
    const std::shared_ptr<UserDefaultsStore> defaults = environment_.defaults;
    entropy_ = new SettingsScaleSlider(
        QStringLiteral("Entropy"), SettingsSliderScale::entropyThreshold(),
        PreferenceReading::numberBinding(defaults, Keys::whisperEntropyThreshold,
                                         Defaults::whisperEntropyThreshold),
        &DecimalText::oneDecimal, {controlWidth, readoutWidth});
    entropy_->setObjectName(QStringLiteral("entropySlider"));
    entropy_->setToolTip(
        QStringLiteral("Quality filter: lower values drop more uncertain segments as noise"));
    QWidget* block = parameterBlock(
        QStringLiteral("Entropy Threshold"), entropy_,
        QStringLiteral("Lower values are stricter and drop more uncertain speech as noise."));

    // Written out in the order in which the buttons appear; entropyPresets_ is filled in that
    // order too.
    const EntropyPreset presets[] = {
        {"strictEntropyPreset", QStringLiteral("Strict (1.5)"), 1.5,
         QStringLiteral("Stricter quality filter \u2014 drops more uncertain segments")},
        {"normalEntropyPreset", QStringLiteral("Normal (2.4)"), 2.4,
         QStringLiteral("Balanced quality filter \u2014 recommended for most use cases")},
        {"looseEntropyPreset", QStringLiteral("Loose (4.0)"), 4.0,
         QStringLiteral("Looser quality filter \u2014 keeps more uncertain segments")},
    };
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(VLSpacing::small);
    line->addWidget(caption(QStringLiteral("Presets:"), VLColor::textTertiary()), 0,
                    Qt::AlignVCenter);
    line->addStretch(1);
    for (const EntropyPreset& preset : presets) {
        QPushButton* button = makeSettingsSmallButton(preset.label, preset.help, preset.objectName);
        // Copied out of the preset because the array ends with this function, while the click
        // handler lives as long as the button. Capturing the preset by reference would leave it
        // dangling.
        const double threshold = preset.threshold;
        // Only the store is written. Choosing "Strict" stores 1.5, and the slider then moves when
        // the subscription runs refresh().
        connect(button, &QPushButton::clicked, this, [defaults, threshold] {
            defaults->setNumber(Keys::whisperEntropyThreshold, threshold);
        });
        entropyPresets_.append(button);
        line->addWidget(button);
    }
    // The cast is unchecked and relies on parameterBlock() having installed a QVBoxLayout. The
    // presets end up as the last line, under the caption.
    static_cast<QVBoxLayout*>(block->layout())->addLayout(line);
    return block;
}

QWidget* AdvancedEngineSettingsSection::buildResetButton() {
    reset_ =
        makeSettingsSmallButton(QStringLiteral("Reset to Defaults"),
                                QStringLiteral("Restore whisper engine parameters to defaults"),
                                "resetEngineDefaultsButton");
    // name() gives the colour as #RRGGBB text, which is fixed into the style sheet when the button
    // is built.
    reset_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; }").arg(VLColor::error().name()));
    connect(reset_, &QPushButton::clicked, this, &AdvancedEngineSettingsSection::resetToDefaults);
    return reset_;
}

void AdvancedEngineSettingsSection::resetToDefaults() {
    // All three are written, also when they hold the defaults already.
    UserDefaultsStore& defaults = *environment_.defaults;
    // The controls aren't touched here; they catch up through the subscription. A parameter added
    // to this section needs its own write here as well.
    defaults.setNumber(Keys::whisperTemperature, Defaults::whisperTemperature);
    defaults.setInteger(Keys::whisperBeamSize, Defaults::whisperBeamSize);
    defaults.setNumber(Keys::whisperEntropyThreshold, Defaults::whisperEntropyThreshold);
}

void AdvancedEngineSettingsSection::refresh() {
    // Read once, so that the summary, the badge text and the badge colour all describe the same
    // set of values.
    const Presentation::Values current = values();
    summary_->setText(Presentation::summaryLine(current));
    badge_->setText(Presentation::presetLabel(current));
    // The success colour is kept for values that count as the defaults; other combinations get the
    // warning colour.
    badge_->setColor(Presentation::isDefault(current) ? VLColor::success() : VLColor::warning());
    // The controls take no values from here. Each goes back to the store through the callbacks or
    // binding it was built with.
    temperature_->refresh();
    beams_->refresh();
    entropy_->refresh();
}

} // namespace velmora
