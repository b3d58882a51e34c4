/*
 * Presents an audio source configuration as two menus, with a capture test and its result below.
 * The parent's values come in through setters that ignore equal values and otherwise refresh just
 * the part concerned. A menu choice travels the other way: the entry's string value is turned into
 * a changed configuration, which write stores, shows in the menus and reports to the parent. The
 * static functions at the end convert between configurations and menu values and keep no state.
 * The card runs no capture itself; it calls onTestCapture and shows what setTestState brings.
 */
#include "AudioSourcePresetCard.h"

#include "AudioChannelMeterView.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLIconTile.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Presentation/AudioSourcePresentationSupport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace velmora {
namespace {

// Menus stay this many characters wide whatever the device names, so a long
// name never widens the card.
constexpr int menuCharacters = 24;

// Channel numbers count from 1 throughout this card, so they are shown as they are.
QString inputTitle(qint64 channel) {
    return QStringLiteral("Input ") + QString::number(channel);
}

QComboBox* makeMenu(const QString& name, const QString& accessibleName, QWidget* parent) {
    auto* menu = new QComboBox(parent);
    menu->setObjectName(name);
    menu->setAccessibleName(accessibleName);
    // With this policy the width follows the minimum contents length instead of the longest entry.
    menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    menu->setMinimumContentsLength(menuCharacters);
    VLPointerStyle::apply(*menu);
    return menu;
}

// Selects the entry holding `value`; without one, the menu shows
// `placeholder` and selects nothing.
void selectValue(QComboBox& menu, const QString& value, const QString& placeholder) {
    // findData returns -1 when no entry holds the value, and setCurrentIndex takes -1 as no
    // selection. A combo box shows its placeholder only in that state.
    const int index = menu.findData(value);
    menu.setPlaceholderText(index < 0 ? placeholder : QString());
    menu.setCurrentIndex(index);
}

} // namespace

AudioSourcePresetCard::AudioSourcePresetCard(Model model,
                                             const AudioSourceConfiguration& configuration,
                                             const QList<AudioInputSourceDevice>& devices,
                                             ContinuousClock& clock, QWidget* parent)
    : VLCard(CardElevation::standard, parent, clock)
    , model_(std::move(model))
    , configuration_(configuration)
    , devices_(devices) {
    setObjectName(QStringLiteral("presetCard"));
    // The builders append to this column, so it comes first, and their order is the order on the
    // card.
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(VLSpacing::xLarge, VLSpacing::xLarge, VLSpacing::xLarge,
                                VLSpacing::xLarge);
    column_->setSpacing(VLSpacing::large);
    buildHeader();
    buildControls();
    buildTestResult();
    buildTestButton();

    // The menus are connected after they have been filled. Later refills also move the current
    // index, so refreshingMenus_ tells them apart from a user's choice; an index of -1 means that
    // nothing is selected and carries no value to store.
    connect(sourcePicker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!refreshingMenus_ && index >= 0) {
            setSourceSelection(sourcePicker_->itemData(index).toString());
        }
    });
    connect(policyPicker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!refreshingMenus_ && index >= 0) {
            setPolicySelection(policyPicker_->itemData(index).toString());
        }
    });
    // The click changes nothing on the card. The button turns to "Listening..." only when the
    // parent calls setTestState with isTesting true.
    connect(testButton_, &QPushButton::clicked, this, [this] {
        if (model_.onTestCapture) {
            model_.onTestCapture();
        }
    });
}

AudioSourcePresetCard::~AudioSourcePresetCard() = default;

// Building

void AudioSourcePresetCard::buildHeader() {
    auto* row = new QHBoxLayout;
    row->setSpacing(VLSpacing::medium);
    row->addWidget(new VLIconTile(model_.icon, VLIconTile::Size::regular, this), 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(VLSpacing::xSmall);
    auto* title = new VLLabel(model_.title, VLFont::font(VLTypeSize::title, QFont::DemiBold),
                              VLColor::textPrimary(), this);
    title->setObjectName(QStringLiteral("presetTitle"));
    title->setElided(true);
    auto* subtitle = new VLLabel(model_.subtitle, VLFont::font(VLTypeSize::body),
                                 VLColor::textSecondary(), this);
    subtitle->setObjectName(QStringLiteral("presetSubtitle"));
    subtitle->setWordWrap(true);
    text->addWidget(title);
    text->addWidget(subtitle);
    row->addLayout(text, 1);
    column_->addLayout(row);
}

void AudioSourcePresetCard::buildControls() {
    auto* controls = new QVBoxLayout;
    controls->setSpacing(VLSpacing::medium);
    const auto caption = [this](const QString& text) {
        return new VLLabel(text, VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this);
    };
    sourcePicker_ = makeMenu(QStringLiteral("sourcePicker"), QStringLiteral("Source"), this);
    sourcePicker_->setToolTip(QStringLiteral("Choose the source for ") + model_.title.toLower());
    policyPicker_ =
        makeMenu(QStringLiteral("channelPolicyPicker"), QStringLiteral("Channel Policy"), this);
    policyPicker_->setToolTip(QStringLiteral("Choose how ") + AppBranding::displayName +
                              QStringLiteral(" reads multichannel sources"));
    controls->addWidget(caption(QStringLiteral("Source")));
    controls->addWidget(sourcePicker_);
    controls->addWidget(caption(QStringLiteral("Channel")));
    controls->addWidget(policyPicker_);
    column_->addLayout(controls);
    // Fills both menus, so it must follow the creation of both pickers.
    refreshMenus();
}

void AudioSourcePresetCard::buildTestResult() {
    hint_ = new VLLabel(testHint, VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this);
    hint_->setObjectName(QStringLiteral("testHint"));
    hint_->setWordWrap(true);
    column_->addWidget(hint_);

    // The status, detail and meters share one container, so that a single call shows or hides them
    // together.
    result_ = new QWidget(this);
    result_->setObjectName(QStringLiteral("testResult"));
    auto* stack = new QVBoxLayout(result_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(VLSpacing::small);
    status_ = new VLSymbolLabel(VLFont::font(VLTypeSize::body), result_);
    status_->setObjectName(QStringLiteral("testStatus"));
    status_->setWordWrap(true);
    detail_ = new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textSecondary(),
                          result_);
    detail_->setObjectName(QStringLiteral("testDetail"));
    detail_->setWordWrap(true);
    meterColumn_ = new QVBoxLayout;
    meterColumn_->setSpacing(VLSpacing::small);
    stack->addWidget(status_);
    stack->addWidget(detail_);
    stack->addLayout(meterColumn_);
    column_->addWidget(result_);
    // Brings the hint and the result into line with snapshot_; it touches the widgets made above
    // and so comes last.
    refreshTestResult();
}

void AudioSourcePresetCard::buildTestButton() {
    testButton_ = new QPushButton(this);
    testButton_->setObjectName(QStringLiteral("testCaptureButton"));
    testButton_->setAccessibleName(QStringLiteral("Test capture for ") + model_.title);
    testButton_->setIcon(
        SymbolIcon::icon(QStringLiteral("waveform"), VLColor::accent(), VLTypeSize::headline));
    VLStyleSheet::applyBorderedButton(*testButton_, VLStyleSheet::ControlSize::regular,
                                      VLStyleSheet::Tint::tinted);
    VLPointerStyle::apply(*testButton_);
    column_->addWidget(testButton_, 0, Qt::AlignLeft);
    refreshTestButton();
}

// The parent's values

void AudioSourcePresetCard::setConfiguration(const AudioSourceConfiguration& configuration) {
    // A parent that answers onConfigurationChange by handing the same configuration back stops
    // here, without another rebuild of the menus.
    if (configuration_ == configuration) {
        return;
    }
    configuration_ = configuration;
    refreshMenus();
}

void AudioSourcePresetCard::setDevices(const QList<AudioInputSourceDevice>& devices) {
    if (devices_ == devices) {
        return;
    }
    devices_ = devices;
    refreshMenus();
}

void AudioSourcePresetCard::setTestState(
    const std::optional<AudioSourceDiagnosticsSnapshot>& snapshot, bool isTesting) {
    // The two values are compared separately, so a run of new snapshots during a test updates the
    // result without touching the button.
    if (isTesting_ != isTesting) {
        isTesting_ = isTesting;
        refreshTestButton();
    }
    if (snapshot_ != snapshot) {
        snapshot_ = snapshot;
        refreshTestResult();
    }
}

// The menus

QString AudioSourcePresetCard::sourceSelection() const {
    return sourceSelection(configuration_);
}

void AudioSourcePresetCard::setSourceSelection(const QString& value) {
    AudioSourceConfiguration changed = configuration_;
    // The system default entry, or a device that has since left the list, yields no source, which
    // stands for the system default.
    changed.source = sourceForSelection(value, devices_);
    write(changed);
}

QString AudioSourcePresetCard::policySelection() const {
    return policySelection(configuration_.channelPolicy);
}

void AudioSourcePresetCard::setPolicySelection(const QString& value) {
    AudioSourceConfiguration changed = configuration_;
    changed.channelPolicy = policyForSelection(value);
    write(changed);
}

// The new configuration is stored and shown before the parent hears of it, so a callback that
// reads the card or calls setConfiguration meets the updated state.
void AudioSourcePresetCard::write(const AudioSourceConfiguration& configuration) {
    configuration_ = configuration;
    refreshMenus();
    if (model_.onConfigurationChange) {
        model_.onConfigurationChange(configuration_);
    }
}

void AudioSourcePresetCard::refreshMenus() {
    // Clearing and refilling a combo box emits currentIndexChanged. Without this flag a refresh
    // would be taken for a choice, and write would call refreshMenus again.
    refreshingMenus_ = true;
    sourcePicker_->clear();
    sourcePicker_->addItem(systemDefaultLabel(devices_), QString());
    for (const AudioInputSourceDevice& device : devices_) {
        sourcePicker_->addItem(device.name, QString::number(device.id));
    }
    // A chosen device that is no longer in the list stays in the configuration. With ID 57 stored
    // and no such device, no entry is selected and the menu shows the stored display name.
    selectValue(*sourcePicker_, sourceSelection(),
                configuration_.source ? configuration_.source->displayName : QString());

    policyPicker_->clear();
    policyPicker_->addItem(QStringLiteral("Use active input"), automaticValue);
    for (const qint64 channel : channelChoices(configuration_, devices_)) {
        policyPicker_->addItem(inputTitle(channel), channelPrefix + QString::number(channel));
    }
    policyPicker_->addItem(QStringLiteral("Mix active inputs"), mixValue);
    const std::optional<qint64> chosen = configuration_.channelPolicy.channel();
    // The same holds for channels: if the policy names channel 4 and the device has 2 inputs, the
    // menu offers "Input 1" and "Input 2" but shows "Input 4" as its placeholder.
    selectValue(*policyPicker_, policySelection(), chosen ? inputTitle(*chosen) : QString());
    refreshingMenus_ = false;
}

// The test

void AudioSourcePresetCard::refreshTestResult() {
    // Either the hint or the result is visible, never both. Without a snapshot the old meters
    // stay, hidden, for the next one.
    hint_->setVisible(!snapshot_);
    result_->setVisible(snapshot_.has_value());
    if (!snapshot_) {
        return;
    }
    const AudioSourceDiagnosticsSnapshot& snapshot = *snapshot_;
    status_->setContent(healthSymbol(snapshot.health),
                        AudioSourcePresentationSupport::primaryStatus(snapshot),
                        healthColor(snapshot.health));
    detail_->setText(AudioSourcePresentationSupport::detail(snapshot));

    // Meters are matched to channels by position and reused, so a stream of snapshots does not
    // rebuild widgets. Going from 4 channels to 2 deletes the last two meters and updates the
    // first two; going back to 4 appends two new ones.
    const qsizetype count = snapshot.channels.size();
    while (meters_.size() > count) {
        // Taken out of the list before it is deleted, so meters_ never holds a dangling pointer.
        AudioChannelMeterView* meter = meters_.takeLast();
        meterColumn_->removeWidget(meter);
        delete meter;
    }
    for (qsizetype i = 0; i < count; ++i) {
        if (i < meters_.size()) {
            meters_[i]->setActivity(snapshot.channels[i]);
        } else {
            auto* meter = new AudioChannelMeterView(snapshot.channels[i], result_);
            meterColumn_->addWidget(meter);
            meters_.append(meter);
        }
    }
}

void AudioSourcePresetCard::refreshTestButton() {
    testButton_->setText(isTesting_ ? QStringLiteral("Listening...")
                                    : QStringLiteral("Test Capture"));
    // Disabled during a test, so a second click cannot ask for another capture until the parent
    // reports the end.
    testButton_->setEnabled(!isTesting_);
}

// Rules

QString AudioSourcePresetCard::systemDefaultLabel(const QList<AudioInputSourceDevice>& devices) {
    // The first device marked as default supplies the name in brackets; with none, the label is
    // the plain system default name.
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [](const AudioInputSourceDevice& d) { return d.isDefault; });
    if (found == devices.end()) {
        return AudioSourceConfiguration::systemDefaultSourceName;
    }
    return AudioSourceConfiguration::systemDefaultSourceName + QStringLiteral(" (") + found->name +
           QStringLiteral(")");
}

std::optional<AudioInputSourceDevice>
AudioSourcePresetCard::selectedDevice(const AudioSourceConfiguration& configuration,
                                      const QList<AudioInputSourceDevice>& devices) {
    const auto first = [&](const auto& matches) -> std::optional<AudioInputSourceDevice> {
        const auto found = std::find_if(devices.begin(), devices.end(), matches);
        if (found == devices.end()) {
            return std::nullopt;
        }
        return *found;
    };
    // A stored ID is looked up strictly: if its device is gone the result is empty and does not
    // fall back to the default device. A source without an ID is treated like no source and
    // resolves to the default device.
    if (configuration.source && configuration.source->coreAudioDeviceID) {
        const quint32 id = *configuration.source->coreAudioDeviceID;
        return first([id](const AudioInputSourceDevice& d) { return d.id == id; });
    }
    return first([](const AudioInputSourceDevice& d) { return d.isDefault; });
}

QList<qint64> AudioSourcePresetCard::channelChoices(const AudioSourceConfiguration& configuration,
                                                    const QList<AudioInputSourceDevice>& devices) {
    const std::optional<AudioInputSourceDevice> device = selectedDevice(configuration, devices);
    // At least one channel is offered, even when no device is found or it reports 0 inputs. A
    // device with 3 inputs gives 1, 2, 3.
    const qint64 count = std::max<qint64>(1, device ? device->inputChannelCount : 1);
    QList<qint64> choices;
    choices.reserve(count);
    for (qint64 channel = 1; channel <= count; ++channel) {
        choices.append(channel);
    }
    return choices;
}

QString AudioSourcePresetCard::sourceSelection(const AudioSourceConfiguration& configuration) {
    // The empty value stands for the system default, and refreshMenus gives that entry the same
    // value. A source without a device ID maps to it too.
    if (configuration.source && configuration.source->coreAudioDeviceID) {
        return QString::number(*configuration.source->coreAudioDeviceID);
    }
    return QString();
}

std::optional<AudioSourceIdentity>
AudioSourcePresetCard::sourceForSelection(const QString& value,
                                          const QList<AudioInputSourceDevice>& devices) {
    bool parsed = false;
    // The reverse of sourceSelection: "57" becomes ID 57. Text that is not a decimal number, or
    // one too large for 32 bits, fails to parse and gives no source.
    const quint32 id = value.toUInt(&parsed, 10);
    if (value.isEmpty() || !parsed) {
        return std::nullopt;
    }
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [id](const AudioInputSourceDevice& d) { return d.id == id; });
    if (found == devices.end()) {
        return std::nullopt;
    }
    // The identity is taken from the device as listed now, not from the one stored earlier.
    return found->sourceIdentity();
}

// The strings made here must match the item data set in refreshMenus and be understood by
// policyForSelection, or a choice would not survive the round trip.
QString AudioSourcePresetCard::policySelection(const AudioChannelPolicy& policy) {
    switch (policy.kind()) {
    case AudioChannelPolicy::Kind::specificChannel:
        // A missing channel number becomes 0, which channelChoices never offers, so the menu
        // selects no entry for it.
        return channelPrefix + QString::number(policy.channel().value_or(0));
    case AudioChannelPolicy::Kind::automaticActiveChannel:
        return automaticValue;
    case AudioChannelPolicy::Kind::mixActiveChannels:
        return mixValue;
    }
    // Each kind must return above. Reaching this line is undefined behaviour, so a new kind needs
    // its own case.
    Q_UNREACHABLE();
    return automaticValue;
}

AudioChannelPolicy AudioSourcePresetCard::policyForSelection(const QString& value) {
    if (value == mixValue) {
        return AudioChannelPolicy::mixActiveChannels();
    }
    if (value.startsWith(channelPrefix)) {
        // remove edits the string in place, so it works on a copy. For channel 2 this leaves "2".
        const QString rest = QString(value).remove(channelPrefix);
        bool parsed = false;
        const qint64 channel = rest.toLongLong(&parsed, 10);
        if (!rest.isEmpty() && parsed) {
            return AudioChannelPolicy::specificChannel(channel);
        }
    }
    // The automatic value ends up here, and so does any value that is not recognised or whose
    // channel number does not parse.
    return AudioChannelPolicy::automaticActiveChannel();
}

QString AudioSourcePresetCard::healthSymbol(const AudioSourceHealth& health) {
    switch (health.kind()) {
    case AudioSourceHealth::Kind::ready:
        return QStringLiteral("checkmark.circle.fill");
    case AudioSourceHealth::Kind::silent:
        return QStringLiteral("waveform.slash");
    case AudioSourceHealth::Kind::clipping:
        return QStringLiteral("exclamationmark.triangle.fill");
    // Both kinds leave the switch and share the neutral information symbol. healthColor groups
    // them the same way, so symbol and colour should be changed together.
    case AudioSourceHealth::Kind::unavailable:
    case AudioSourceHealth::Kind::permissionRequired:
        break;
    }
    return QStringLiteral("info.circle.fill");
}

QColor AudioSourcePresetCard::healthColor(const AudioSourceHealth& health) {
    switch (health.kind()) {
    case AudioSourceHealth::Kind::ready:
        return VLColor::primary();
    case AudioSourceHealth::Kind::silent:
        return VLColor::warning();
    case AudioSourceHealth::Kind::clipping:
        return VLColor::error();
    case AudioSourceHealth::Kind::unavailable:
    case AudioSourceHealth::Kind::permissionRequired:
        break;
    }
    // The neutral colour for a source that is unavailable or awaits permission, as opposed to the
    // warning colour of a silent one.
    return VLColor::textSecondary();
}

} // namespace velmora
