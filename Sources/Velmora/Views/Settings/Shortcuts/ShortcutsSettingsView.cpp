/*
 * Builds the shortcuts page and runs the recording of a new chord for any of its fields. One
 * optional, captureTarget_, names the field being recorded, so at most one records at a time, and
 * setCaptureTarget() keeps the shared capture flag, the key monitors and the fields in step with
 * it. A click toggles the target, the coordinator reports a chord to handleShortcutCapture(), and
 * that writes it to the matching store or to the settings and ends the recording. The fields are
 * then redrawn from stored values, with change signals from the settings and the stores leading to
 * the same refresh methods.
 */
#include "ShortcutsSettingsView.h"

#include "HotkeyRoadSection.h"
#include "ShortcutActionSettingsSection.h"
#include "ShortcutKeyButton.h"
#include "ShortcutsTipsSection.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Services/Desktop/DesktopEnvironment.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "Velmora/Views/Settings/PreferenceBinding.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "Velmora/Views/Settings/SettingsMenuRow.h"
#include "Velmora/Views/Settings/SettingsSmallButton.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/ShortcutChordLabel.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/HistoryShortcutStore.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureState.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutStore.h"
#include "VelmoraCore/Shortcuts/ModeShortcutStore.h"
#include "VelmoraCore/Shortcuts/WorkflowShortcutStore.h"
#include "VelmoraCore/Shortcuts/WorkspaceShortcutStore.h"
#include "VelmoraCore/Support/UUIDStringSupport.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <type_traits>
#include <variant>

namespace velmora {
namespace {

using Keys = AppPreferencesKeys;

// A chord offered as a one-click choice. The button's label is computed from keyCode and
// modifiers, while storedDisplay is only written to the settings.
struct HotkeyPreset {
    int keyCode;
    quint64 modifiers;
    // The display text stored with the chord, in the settings' own format.
    const char* storedDisplay;
    // Why to pick it; the tooltip puts the chord in front.
    const char* reason;
    const char* objectName;
};

const std::array hotkeyPresets{
    HotkeyPreset{49, 524288, "⌥ Space", "the most common dictation shortcut", "presetOptionSpace"},
    HotkeyPreset{15, 786432, "⌃⌥ R", "avoids conflicts with most apps", "presetControlOptionR"},
    HotkeyPreset{47, 1179648, "⌘⇧ .", "easy one-hand reach", "presetCommandShiftPeriod"},
};

const QString hotkeyRecordingHint =
    QStringLiteral("Press your desired shortcut (e.g., Alt+Space, Ctrl+Alt+R)");

// The label is worked out from the key code and modifiers, not from the display text saved with
// the shortcut. Without a shortcut it is the same "Set Shortcut" text the section falls back to.
QString chordLabel(const std::optional<ModeShortcut>& shortcut) {
    if (!shortcut) {
        return ShortcutActionSettingsSection::setShortcutText;
    }
    return ShortcutChordLabel::text(shortcut->keyCode, shortcut->modifierFlags);
}

// The row fields of one in-app store's actions: how a row's identifier (the
// action's raw value) reaches the store and the page's capture target.
template <typename Action, typename Store, typename FromRaw>
ShortcutActionSettingsSection::Closures
actionClosures(ShortcutsSettingsView& page, Store& store, FromRaw fromRawValue,
               std::function<void(ShortcutsSettingsView&, Action)> toggle,
               std::function<bool(const ShortcutsSettingsView&, Action)> isRecording) {
    // The lambdas fill Closures by position: isRecording, displayValue, onCaptureTapped,
    // hasShortcut, onClearTapped. The page and the store are captured by reference, so both must
    // outlive the section.
    return {
        [&page, fromRawValue, isRecording](const QString& id) {
            // An id that matches no action gives an empty optional, so the row counts as not
            // recording and without a shortcut, and clicks on it do nothing.
            const std::optional<Action> action = fromRawValue(id);
            return action && isRecording(page, *action);
        },
        [&store, fromRawValue](const QString& id) {
            const std::optional<Action> action = fromRawValue(id);
            return chordLabel(action ? store.shortcut(*action) : std::nullopt);
        },
        [&page, fromRawValue, toggle](const QString& id) {
            if (const std::optional<Action> action = fromRawValue(id)) {
                toggle(page, *action);
            }
        },
        [&store, fromRawValue](const QString& id) {
            const std::optional<Action> action = fromRawValue(id);
            return action && store.shortcut(*action).has_value();
        },
        [&store, fromRawValue](const QString& id) {
            if (const std::optional<Action> action = fromRawValue(id)) {
                // Clearing means storing an empty shortcut. The row is redrawn through the store's
                // shortcutsChanged signal, not from here.
                store.setShortcut(std::nullopt, *action);
            }
        },
    };
}

} // namespace

// Takes its services from the environment, builds the sections and only then fills and connects
// them. The coordinator is built from monitors_, which therefore has to be initialised before it.
ShortcutsSettingsView::ShortcutsSettingsView(Environment environment, QWidget* parent)
    : QWidget(parent)
    , defaults_(requiredService(std::move(environment.defaults), "defaults"))
    , modeManager_(requiredService(environment.modeManager, "modeManager"))
    , modeShortcuts_(requiredService(environment.modeShortcuts, "modeShortcuts"))
    , workflowShortcuts_(requiredService(environment.workflowShortcuts, "workflowShortcuts"))
    , workspaceShortcuts_(requiredService(environment.workspaceShortcuts, "workspaceShortcuts"))
    , historyShortcuts_(requiredService(environment.historyShortcuts, "historyShortcuts"))
    , interfaceShortcuts_(requiredService(environment.interfaceShortcuts, "interfaceShortcuts"))
    , channel_(environment.channel.value_or(AppDistributionTarget::channel))
    , clock_(requiredService(environment.clock, "clock"))
    , monitors_(requiredSetting(environment.monitorOperations, "shortcut capture monitors"))
    , coordinator_(std::make_unique<ShortcutCaptureMonitorCoordinator>(monitors_))
    , hotkeyRoad_(std::move(environment.hotkeyRoad)) {
    setObjectName(QStringLiteral("shortcutsSettingsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sectionSpacing);
    // Each build method appends to the page's layout, so the order of these calls is the order of
    // the sections on screen.
    buildRoadSection();
    buildGlobalHotkeySection();
    buildCommandModeSection();
    buildActionSections();
    buildModeSection();
    tipsSection_ = new ShortcutsTipsSection(
        PreferenceBinding::boolean(defaults_, Keys::externalURLRecordingEnabled, false), channel_,
        this, clock_);
    column->addWidget(tipsSection_);
    column->addStretch(1);
    // From here on the order matters: the refresh needs the buttons, picker and hint to exist, and
    // followRoad() needs the picker's items and the rows it shows or hides.
    refreshHotkeyFields();
    connectSignals();
    followRoad();
}

// Ends a recording by hand instead of through setCaptureTarget(), which would refresh child
// widgets and hand the coordinator new callbacks holding this page while it is being destroyed.
ShortcutsSettingsView::~ShortcutsSettingsView() {
    // The capture flag is shared state, so it is lowered only when this page had a recording in
    // progress.
    if (captureTarget_) {
        captureTarget_.reset();
        ShortcutCaptureState::setCapturing(false);
    }
    // Empty callbacks take the place of those that capture this page.
    coordinator_->update(false, {}, {});
}

// Without a road status there is no such section, and followRoad() then returns early, leaving the
// recorder, the presets and the activation choices as they were built.
void ShortcutsSettingsView::buildRoadSection() {
    if (!hotkeyRoad_) {
        return;
    }
    roadSection_ = new HotkeyRoadSection(
        *hotkeyRoad_,
        HotkeyRoadSection::Operations{
            .storedHotkey =
                [this] {
                    // Keys not yet stored read as the default hotkey, the same fallback the hotkey
                    // button's label uses.
                    return std::pair{storedInteger(Keys::hotkeyKeyCode, defaultHotkeyKeyCode),
                                     storedInteger(Keys::hotkeyModifiers, defaultHotkeyModifiers)};
                },
            .chooseModifier =
                [this](const HotkeyRoadSection::ModifierChoice& choice) {
                    // A choice made in this section takes the same path as a preset or a recorded
                    // chord, so it also ends any recording in progress.
                    setHotkey(choice.keyCode, choice.modifier,
                              QString::fromUtf8(choice.storedDisplay));
                },
        },
        monitors_, clock_, this);
    layout()->addWidget(roadSection_);
}

// Adapts the hotkey section to what the guide reports. It runs at the end of construction, when
// the road status changes and when a watched setting changes, so it sets every state both ways
// instead of only switching things off.
void ShortcutsSettingsView::followRoad() {
    if (roadSection_ == nullptr) {
        return;
    }
    roadSection_->refresh();
    const HotkeyRoadGuide& guide = roadSection_->guide();
    // The recorder row is about to be hidden, and a recording left running would go on taking keys
    // for a field nobody can see.
    if (guide.desktopOwnsBinding && isRecordingGlobalHotkey()) {
        setCaptureTarget(std::nullopt);
    }
    // Each row is hidden together with its divider, or a stray line would remain. The activation
    // picker stays visible either way.
    hotkeyRecorderRow_->setVisible(!guide.desktopOwnsBinding);
    hotkeyPresetsRow_->setVisible(!guide.desktopOwnsBinding);
    recorderDivider_->setVisible(!guide.desktopOwnsBinding);
    presetsDivider_->setVisible(!guide.desktopOwnsBinding);
    auto* items = qobject_cast<QStandardItemModel*>(activationPicker_->model());
    for (int index = 0; index < activationPicker_->count(); ++index) {
        // Picker items were added in the order of allHotkeyInteractionBehaviors, so an item's
        // index is also the index of its behavior.
        const HotkeyInteractionBehavior behavior =
            allHotkeyInteractionBehaviors.at(static_cast<std::size_t>(index));
        // These two behaviors need to know when the key is released. If the guide does not offer
        // hold-to-talk, pushToTalk gives needsRelease true and offered false, so its item is
        // greyed out with the reason as its tooltip. The stored behavior is left as it is, even
        // when its item is disabled.
        const bool needsRelease = behavior == HotkeyInteractionBehavior::pushToTalk ||
                                  behavior == HotkeyInteractionBehavior::automatic;
        const bool offered = guide.offersHoldToTalk || !needsRelease;
        // A combo box uses a QStandardItemModel by default; with another kind of model the cast
        // gives null and the items are left alone.
        if (QStandardItem* item = items != nullptr ? items->item(index) : nullptr) {
            item->setEnabled(offered);
            item->setToolTip(offered ? QString() : guide.holdToTalkReason);
        }
    }
}

// Builds the recorder, the activation picker, the hint and the presets. The chord, the current
// activation and the hint text are left empty here and filled by refreshHotkeyFields().
void ShortcutsSettingsView::buildGlobalHotkeySection() {
    auto* section = new SSection(
        clock_, QStringLiteral("Global Hotkey"),
        QStringLiteral("Use the Activation menu to choose how the shortcut starts and stops "
                       "recording."),
        this);
    section->setObjectName(QStringLiteral("globalHotkeySection"));
    layout()->addWidget(section);

    hotkeyButton_ = new ShortcutKeyButton(nullptr, clock_);
    hotkeyButton_->setObjectName(QStringLiteral("hotkeyButton"));
    hotkeyButton_->setAccessibleName(QStringLiteral("Set keyboard shortcut"));
    hotkeyButton_->setToolTip(
        QStringLiteral("Click to record a new keyboard shortcut for toggling recording"));
    auto* hotkeyLine = new QHBoxLayout;
    hotkeyLine->setContentsMargins(0, 0, 0, 0);
    hotkeyLine->addWidget(new VLLabel(QStringLiteral("Record / Stop"),
                                      VLFont::font(VLTypeSize::body), VLColor::textPrimary()));
    hotkeyLine->addStretch(1);
    hotkeyLine->addWidget(hotkeyButton_);
    // The row and the divider below it are kept as members because followRoad() shows and hides
    // them later.
    hotkeyRecorderRow_ = new SRow(hotkeyLine, nullptr, clock_);
    section->addWidget(hotkeyRecorderRow_);
    recorderDivider_ = new SDivider;
    section->addWidget(recorderDivider_);

    activationPicker_ = new QComboBox;
    activationPicker_->setObjectName(QStringLiteral("activationPicker"));
    activationPicker_->setAccessibleName(QStringLiteral("Activation mode"));
    activationPicker_->setToolTip(
        QStringLiteral("Choose how pressing the shortcut starts and stops recording"));
    activationPicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Adding the items in array order is what lets the rest of the page convert between an index
    // and a behavior without looking at the item data.
    for (const HotkeyInteractionBehavior behavior : allHotkeyInteractionBehaviors) {
        activationPicker_->addItem(displayName(behavior), toRawValue(behavior));
    }
    section->addWidget(new SRow(
        new SettingsMenuRow(QStringLiteral("Activation"), activationPicker_), nullptr, clock_));

    hotkeyHint_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textTertiary());
    hotkeyHint_->setObjectName(QStringLiteral("hotkeyHint"));
    hotkeyHint_->setWordWrap(true);
    hotkeyHint_->setContentsMargins(4, 0, 4, 4);
    // The label has no opacity of its own, so the fade goes through a graphics effect, which the
    // label owns once it is set. The driver starts at 1.0, so the hint is fully visible until the
    // first animation.
    auto* opacity = new QGraphicsOpacityEffect(hotkeyHint_);
    hotkeyHint_->setGraphicsEffect(opacity);
    hintFade_ = new VLAnimationDriver(clock_, 1.0, this);
    connect(hintFade_, &VLAnimationDriver::valueChanged, opacity,
            &QGraphicsOpacityEffect::setOpacity);
    section->addWidget(hotkeyHint_);
    presetsDivider_ = new SDivider;
    section->addWidget(presetsDivider_);

    auto* presets = new QHBoxLayout;
    presets->setContentsMargins(0, 0, 0, 0);
    presets->addWidget(new VLLabel(QStringLiteral("Quick presets:"),
                                   VLFont::font(VLTypeSize::caption), VLColor::textTertiary()));
    for (const HotkeyPreset& preset : hotkeyPresets) {
        // Labelling the preset with the function that labels the hotkey button makes both read
        // alike once the preset is chosen. The tooltip joins this chord and the reason with a
        // dash.
        const QString chord = ShortcutChordLabel::text(preset.keyCode, preset.modifiers);
        QPushButton* button = makeSettingsSmallButton(
            chord, chord + QStringLiteral(" — ") + QString::fromUtf8(preset.reason),
            preset.objectName);
        // The preset is captured by value, so the handler does not depend on the loop variable.
        connect(button, &QPushButton::clicked, this, [this, preset] {
            setHotkey(preset.keyCode, preset.modifiers, QString::fromUtf8(preset.storedDisplay));
        });
        presets->addWidget(button);
    }
    presets->addStretch(1);
    hotkeyPresetsRow_ = new SRow(presets, nullptr, clock_);
    section->addWidget(hotkeyPresetsRow_);
}

// Builds the command mode row. Its chord is filled in by refreshHotkeyFields(), like that of the
// global hotkey.
void ShortcutsSettingsView::buildCommandModeSection() {
    auto* section = new SSection(
        clock_, QStringLiteral("Command Mode"),
        QStringLiteral("Captures selected text, records voice instruction, transforms text with "
                       "AI."),
        this);
    section->setObjectName(QStringLiteral("commandModeSection"));
    layout()->addWidget(section);

    commandModeButton_ = new ShortcutKeyButton(nullptr, clock_);
    commandModeButton_->setObjectName(QStringLiteral("commandModeButton"));
    commandModeButton_->setToolTip(QStringLiteral("Click to record a shortcut for Command Mode"));
    QPushButton* reset = makeSettingsSmallButton(
        QStringLiteral("Reset"), QStringLiteral("Reset command mode shortcut to default"),
        "resetCommandModeButton");
    // Reset writes the default chord into the settings instead of removing the keys, and since it
    // goes through writeChord() it also ends a recording that is in progress.
    connect(reset, &QPushButton::clicked, this, [this] {
        setCommandModeShortcut(defaultCommandModeKeyCode, defaultCommandModeModifiers,
                               defaultCommandModeDisplay);
    });
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new VLLabel(QStringLiteral("Rewrite selected text"),
                                VLFont::font(VLTypeSize::body), VLColor::textPrimary()));
    line->addStretch(1);
    line->addWidget(commandModeButton_);
    line->addWidget(reset);
    section->addWidget(new SRow(line, nullptr, clock_));
}

// Creates the four sections for in-app actions, which differ in their texts, their store and the
// pair of page methods their closures call. All four must exist before setCaptureTarget() can run,
// as it refreshes each of them.
void ShortcutsSettingsView::buildActionSections() {
    // setRows() already calls the closures, so the stores and the capture state are read while the
    // page is still being built.
    const auto add = [this](ShortcutActionSettingsSection* section, const char* objectName,
                            const QList<ShortcutActionSettingsSection::Row>& rows) {
        section->setObjectName(QString::fromLatin1(objectName));
        section->setRows(rows);
        layout()->addWidget(section);
        return section;
    };
    // These are generic lambdas because an overloaded function name cannot be passed as a template
    // argument by itself; the overload is picked inside, from the type of the action.
    const auto raw = [](auto action) {
        return toRawValue(action);
    };
    const auto titleOf = [](auto action) {
        return title(action);
    };
    const auto helpOf = [](auto action) {
        return helpText(action);
    };

    workspaceSection_ =
        add(new ShortcutActionSettingsSection(
                QStringLiteral("Workspace Shortcuts"),
                QStringLiteral("Assign your own shortcuts for switching between Dictation, Audio "
                               "Devices, Meetings, Transcripts, and Setup."),
                actionClosures<WorkspaceShortcutAction>(
                    *this, workspaceShortcuts_, workspaceShortcutActionFromRawValue,
                    &ShortcutsSettingsView::toggleWorkspaceCapture,
                    &ShortcutsSettingsView::isRecordingWorkspaceShortcut),
                this, clock_),
            "workspaceShortcutsSection",
            ShortcutActionSettingsSection::actionRows(allWorkspaceShortcutActions, raw, titleOf,
                                                      helpOf, QStringLiteral("workspace")));
    workflowSection_ = add(
        new ShortcutActionSettingsSection(
            QStringLiteral("Workflow Shortcuts"),
            QStringLiteral("Assign your own shortcuts for meeting capture and file transcription."),
            actionClosures<WorkflowShortcutAction>(
                *this, workflowShortcuts_, workflowShortcutActionFromRawValue,
                &ShortcutsSettingsView::toggleWorkflowCapture,
                &ShortcutsSettingsView::isRecordingWorkflowShortcut),
            this, clock_),
        "workflowShortcutsSection",
        ShortcutActionSettingsSection::actionRows(allWorkflowShortcutActions, raw, titleOf, helpOf,
                                                  QStringLiteral("workflow")));
    interfaceSection_ = add(
        new ShortcutActionSettingsSection(
            QStringLiteral("Interface Shortcuts"),
            QStringLiteral("Assign your own shortcuts for menu actions and Transcripts editing."),
            actionClosures<InterfaceShortcutAction>(
                *this, interfaceShortcuts_, interfaceShortcutActionFromRawValue,
                &ShortcutsSettingsView::toggleInterfaceCapture,
                &ShortcutsSettingsView::isRecordingInterfaceShortcut),
            this, clock_),
        "interfaceShortcutsSection",
        ShortcutActionSettingsSection::actionRows(allInterfaceShortcutActions, raw, titleOf, helpOf,
                                                  QStringLiteral("interface")));
    // The last argument goes into the clear button's texts, so these rows say "Clear this library
    // shortcut" although the section is titled Transcripts.
    historySection_ =
        add(new ShortcutActionSettingsSection(
                QStringLiteral("Transcripts Shortcuts"),
                QStringLiteral("Assign your own shortcuts for searching, copying, and deleting in "
                               "Transcripts."),
                actionClosures<HistoryShortcutAction>(
                    *this, historyShortcuts_, historyShortcutActionFromRawValue,
                    &ShortcutsSettingsView::toggleHistoryCapture,
                    &ShortcutsSettingsView::isRecordingHistoryShortcut),
                this, clock_),
            "historyShortcutsSection",
            ShortcutActionSettingsSection::actionRows(allHistoryShortcutActions, raw, titleOf,
                                                      helpOf, QStringLiteral("library")));
}

// Mode rows are keyed by the mode's UUID in text form instead of a fixed set of actions, so they
// have closures of their own. These follow the same positional order as in actionClosures().
void ShortcutsSettingsView::buildModeSection() {
    // Reverses the canonicalString() used for the row ids. Text that is not a UUID would give a
    // null id instead of an error.
    const auto modeId = [](const QString& id) {
        return QUuid::fromString(id);
    };
    modeSection_ = new ShortcutActionSettingsSection(
        QStringLiteral("Mode Shortcuts"),
        QStringLiteral("These shortcuts only switch the active mode. Reusing a shortcut moves it "
                       "to the latest mode."),
        {
            [this, modeId](const QString& id) { return isRecordingModeShortcut(modeId(id)); },
            [this, modeId](const QString& id) {
                return chordLabel(modeShortcuts_.shortcut(modeId(id)));
            },
            [this, modeId](const QString& id) { toggleModeCapture(modeId(id)); },
            [this, modeId](const QString& id) {
                return modeShortcuts_.shortcut(modeId(id)).has_value();
            },
            [this, modeId](const QString& id) {
                modeShortcuts_.setShortcut(std::nullopt, modeId(id));
            },
        },
        this, clock_);
    modeSection_->setObjectName(QStringLiteral("modeShortcutsSection"));
    layout()->addWidget(modeSection_);
    refreshModeRows();
}

void ShortcutsSettingsView::connectSignals() {
    // activated is emitted for a choice by the user and not for setCurrentIndex(), so the refresh
    // can move the picker without writing the setting back.
    connect(activationPicker_, &QComboBox::activated, this, [this](int index) {
        setHotkeyBehavior(allHotkeyInteractionBehaviors.at(static_cast<std::size_t>(index)));
    });
    connect(hotkeyButton_, &QAbstractButton::clicked, this,
            &ShortcutsSettingsView::toggleGlobalCapture);
    connect(commandModeButton_, &QAbstractButton::clicked, this,
            &ShortcutsSettingsView::toggleCommandModeCapture);
    // Keeps the page current when settings change from elsewhere as well as from its own writes.
    // The stored display texts are not watched, because the labels are computed from the key code
    // and modifiers.
    connect(defaults_.get(), &UserDefaultsStore::valueChanged, this, [this](const QString& key) {
        static const QStringList watched{
            Keys::hotkeyKeyCode,      Keys::hotkeyModifiers,      Keys::hotkeyInteractionBehavior,
            Keys::commandModeKeyCode, Keys::commandModeModifiers, Keys::externalURLRecordingEnabled,
        };
        if (watched.contains(key)) {
            refreshHotkeyFields();
            followRoad();
        }
    });
    if (hotkeyRoad_) {
        connect(hotkeyRoad_.get(), &HotkeyRoadStatus::changed, this,
                &ShortcutsSettingsView::followRoad);
    }
    // A change in any of the four stores refreshes all four sections, so a handler need not know
    // which store sent the signal.
    for (ShortcutStore* store : std::initializer_list<ShortcutStore*>{
             &workflowShortcuts_, &workspaceShortcuts_, &historyShortcuts_, &interfaceShortcuts_}) {
        connect(store, &ShortcutStore::shortcutsChanged, this,
                &ShortcutsSettingsView::refreshActionSections);
    }
    // A changed chord leaves the set of rows alone, so refreshing in place is enough; a changed
    // list of modes needs the rows rebuilt, which modesChanged() does.
    connect(&modeShortcuts_, &ShortcutStore::shortcutsChanged, modeSection_,
            &ShortcutActionSettingsSection::refresh);
    connect(&modeManager_, &ModeManager::modesChanged, this, &ShortcutsSettingsView::modesChanged);
}

// Numbers come back as doubles and are cut to whole ones. The fallback applies only when nothing
// is stored: a stored 0 is returned as 0, which keeps a key code of 0 distinct from a missing
// setting.
qint64 ShortcutsSettingsView::storedInteger(QLatin1StringView key, qint64 fallback) const {
    const std::optional<double> stored = defaults_->storedNumber(QString(key));
    return stored ? static_cast<qint64>(*stored) : fallback;
}

// Both a missing setting and a raw value that is not recognised read as automatic.
HotkeyInteractionBehavior ShortcutsSettingsView::hotkeyBehavior() const {
    const std::optional<QString> raw = defaults_->string(QString(Keys::hotkeyInteractionBehavior));
    return raw ? hotkeyInteractionBehaviorFromRawValue(*raw).value_or(
                     HotkeyInteractionBehavior::automatic)
               : HotkeyInteractionBehavior::automatic;
}

// Writes the setting and nothing else; the picker and the hint follow through the valueChanged
// handler, which watches this key.
void ShortcutsSettingsView::setHotkeyBehavior(HotkeyInteractionBehavior behavior) {
    defaults_->setString(QString(Keys::hotkeyInteractionBehavior), toRawValue(behavior));
}

// Redraws both hotkey fields, the picker and the hint from the settings and captureTarget_. It
// writes no settings, so the change handler can call it without starting a loop.
void ShortcutsSettingsView::refreshHotkeyFields() {
    hotkeyButton_->setChordText(ShortcutChordLabel::text(
        storedInteger(Keys::hotkeyKeyCode, defaultHotkeyKeyCode),
        static_cast<quint64>(storedInteger(Keys::hotkeyModifiers, defaultHotkeyModifiers))));
    hotkeyButton_->setRecording(isRecordingGlobalHotkey());
    commandModeButton_->setChordText(
        ShortcutChordLabel::text(storedInteger(Keys::commandModeKeyCode, defaultCommandModeKeyCode),
                                 static_cast<quint64>(storedInteger(Keys::commandModeModifiers,
                                                                    defaultCommandModeModifiers))));
    commandModeButton_->setRecording(isRecordingCommandMode());

    const HotkeyInteractionBehavior behavior = hotkeyBehavior();
    // The distance from the start of the array is the picker index: the third behavior gives 2.
    const auto index = std::find(allHotkeyInteractionBehaviors.begin(),
                                 allHotkeyInteractionBehaviors.end(), behavior) -
                       allHotkeyInteractionBehaviors.begin();
    activationPicker_->setCurrentIndex(static_cast<int>(index));
    const bool recording = isRecordingGlobalHotkey();
    // The hint fades in only when recording starts or stops. Other refreshes, such as after a new
    // activation choice, swap the text without animation.
    if (recording != hintShowsRecording_) {
        hintShowsRecording_ = recording;
        hintFade_->animate(0.0, 1.0, VLAnimation::quick());
    }
    hotkeyHint_->setText(recording ? hotkeyRecordingHint : activationDescription(behavior));
    hotkeyHint_->setColor(recording ? VLColor::primary() : VLColor::textTertiary());
    if (tipsSection_ != nullptr) {
        // The URL recording setting is among the watched keys, so its toggle is read again here.
        tipsSection_->urlRecordingToggle().refresh();
    }
}

double ShortcutsSettingsView::hotkeyHintOpacity() const {
    return hintFade_->value();
}

void ShortcutsSettingsView::refreshActionSections() {
    for (ShortcutActionSettingsSection* section :
         {workspaceSection_, workflowSection_, interfaceSection_, historySection_}) {
        section->refresh();
    }
}

// Rebuilds the mode rows from the manager's current list. helpText stays empty because a mode
// shows its icon in place of a second line, and the tooltip is built from the name: a mode called
// Email gives "Click to record a shortcut for switching to Email mode".
void ShortcutsSettingsView::refreshModeRows() {
    QList<ShortcutActionSettingsSection::Row> rows;
    for (const TranscriptionMode& mode : modeManager_.modes()) {
        rows.append({UUIDStringSupport::canonicalString(mode.id), mode.name, QString(), mode.icon,
                     QStringLiteral("Click to record a shortcut for switching to ") + mode.name +
                         QStringLiteral(" mode"),
                     QStringLiteral("Clear this mode's shortcut"),
                     QStringLiteral("Clear mode shortcut")});
    }
    // Replaces the row widgets, then refreshes them, so a mode that is still recording shows the
    // prompt again in its new row.
    modeSection_->setRows(rows);
}

void ShortcutsSettingsView::modesChanged() {
    // The rows are rebuilt first, so if the recording ends below, the refresh reaches the new
    // rows.
    refreshModeRows();
    // A mode deleted while its row records takes the recording with it.
    if (const auto* modeId = captureTarget_ ? std::get_if<QUuid>(&*captureTarget_) : nullptr) {
        const QList<TranscriptionMode>& modes = modeManager_.modes();
        const bool exists = std::any_of(modes.begin(), modes.end(),
                                        [&](const auto& mode) { return mode.id == *modeId; });
        if (!exists) {
            setCaptureTarget(std::nullopt);
        }
    }
}

// The one place where a recording starts, moves or ends while the page is alive. Passing an empty
// target ends it. It needs every section to be built, and it is harmless to call with nothing
// recording, as after a preset is clicked.
void ShortcutsSettingsView::setCaptureTarget(const std::optional<ShortcutCaptureTarget>& target) {
    // The target is stored before anything else because the refreshes below ask isRecording(),
    // which reads it.
    captureTarget_ = target;
    ShortcutCaptureState::setCapturing(target.has_value());
    // The first callback delivers a chord and the second ends the recording without storing one.
    // Both are passed along even when recording stops.
    coordinator_->update(
        target.has_value(),
        [this](int keyCode, quint64 modifiers, const QString& display) {
            handleShortcutCapture(keyCode, modifiers, display);
        },
        [this] { setCaptureTarget(std::nullopt); });
    // All fields are refreshed, not just the target's: when recording moves from one section to
    // another, the old field must drop its prompt as the new one takes it.
    refreshHotkeyFields();
    refreshActionSections();
    modeSection_->refresh();
}

// Clicking the field that is recording cancels it; clicking a different one moves the recording
// there, with no need to cancel first.
void ShortcutsSettingsView::toggle(const ShortcutCaptureTarget& target) {
    setCaptureTarget(isRecording(target) ? std::nullopt
                                         : std::optional<ShortcutCaptureTarget>(target));
}

// An empty captureTarget_ equals no target. The comparison covers the kind as well as the value,
// so actions from two different stores are never taken for each other.
bool ShortcutsSettingsView::isRecording(const ShortcutCaptureTarget& target) const {
    return captureTarget_ == target;
}

void ShortcutsSettingsView::toggleGlobalCapture() {
    toggle(GlobalHotkeyCaptureTarget{});
}

void ShortcutsSettingsView::toggleCommandModeCapture() {
    toggle(CommandModeCaptureTarget{});
}

// The action's type selects the variant alternative, and that alternative later decides which
// store receives the chord. The same holds for the other action fields below.
void ShortcutsSettingsView::toggleWorkspaceCapture(WorkspaceShortcutAction action) {
    toggle(action);
}

void ShortcutsSettingsView::toggleWorkflowCapture(WorkflowShortcutAction action) {
    toggle(action);
}

void ShortcutsSettingsView::toggleInterfaceCapture(InterfaceShortcutAction action) {
    toggle(action);
}

void ShortcutsSettingsView::toggleHistoryCapture(HistoryShortcutAction action) {
    toggle(action);
}

void ShortcutsSettingsView::toggleModeCapture(const QUuid& modeId) {
    toggle(modeId);
}

bool ShortcutsSettingsView::isRecordingGlobalHotkey() const {
    return isRecording(GlobalHotkeyCaptureTarget{});
}

bool ShortcutsSettingsView::isRecordingCommandMode() const {
    return isRecording(CommandModeCaptureTarget{});
}

// This and its siblings are what the action rows ask, through their closures, to decide whether to
// show the recording prompt.
bool ShortcutsSettingsView::isRecordingWorkspaceShortcut(WorkspaceShortcutAction action) const {
    return isRecording(action);
}

bool ShortcutsSettingsView::isRecordingWorkflowShortcut(WorkflowShortcutAction action) const {
    return isRecording(action);
}

bool ShortcutsSettingsView::isRecordingInterfaceShortcut(InterfaceShortcutAction action) const {
    return isRecording(action);
}

bool ShortcutsSettingsView::isRecordingHistoryShortcut(HistoryShortcutAction action) const {
    return isRecording(action);
}

// Compares by the mode's id, so renaming a mode while it records does not lose the recording.
bool ShortcutsSettingsView::isRecordingModeShortcut(const QUuid& modeId) const {
    return isRecording(modeId);
}

// Receives a finished chord from the coordinator and sends it to whatever captureTarget_ names. On
// each path the recording ends after the chord has been written.
void ShortcutsSettingsView::handleShortcutCapture(int keyCode, quint64 modifiers,
                                                  const QString& display) {
    // The alignment haptic of other platforms has no counterpart here.
    if (!captureTarget_) {
        // A chord that arrives when no field is recording belongs nowhere and is dropped.
        return;
    }
    const ModeShortcut shortcut{keyCode, modifiers, display};
    // Visits a copy of the target, passed as the last argument. The branches end by clearing
    // captureTarget_, and target would otherwise refer to a value destroyed while still in use.
    std::visit(
        [&](const auto& target) {
            using Target = std::decay_t<decltype(target)>;
            // The global hotkey and the command mode chord live in the settings. Their setters go
            // through writeChord(), which ends the recording itself, so these two branches do not.
            if constexpr (std::is_same_v<Target, GlobalHotkeyCaptureTarget>) {
                setHotkey(keyCode, modifiers, display);
            } else if constexpr (std::is_same_v<Target, CommandModeCaptureTarget>) {
                setCommandModeShortcut(keyCode, modifiers, display);
            } else {
                if constexpr (std::is_same_v<Target, WorkflowShortcutAction>) {
                    workflowShortcuts_.setShortcut(shortcut, target);
                } else if constexpr (std::is_same_v<Target, InterfaceShortcutAction>) {
                    interfaceShortcuts_.setShortcut(shortcut, target);
                } else if constexpr (std::is_same_v<Target, WorkspaceShortcutAction>) {
                    workspaceShortcuts_.setShortcut(shortcut, target);
                } else if constexpr (std::is_same_v<Target, HistoryShortcutAction>) {
                    historyShortcuts_.setShortcut(shortcut, target);
                } else {
                    // The type left over is QUuid, a mode. An alternative added to
                    // ShortcutCaptureTarget would also land here, so it needs its own branch
                    // above.
                    modeShortcuts_.setShortcut(shortcut, target);
                }
                // Comes after the store has the chord, so the refresh it triggers shows the new
                // shortcut instead of the old one.
                setCaptureTarget(std::nullopt);
            }
        },
        ShortcutCaptureTarget(*captureTarget_));
}

void ShortcutsSettingsView::writeChord(QLatin1StringView keyCodeKey, QLatin1StringView modifiersKey,
                                       QLatin1StringView displayKey, int keyCode, quint64 modifiers,
                                       const QString& display) {
    // In this order, in one turn of the event loop: the shell looks at the
    // settings once the turn is over, so it never grabs half a chord.
    defaults_->setInteger(QString(keyCodeKey), keyCode);
    // Stored as a signed integer and cast back to quint64 when the label is computed.
    defaults_->setInteger(QString(modifiersKey), static_cast<qint64>(modifiers));
    defaults_->setString(QString(displayKey), display);
    // Runs for presets, resets and road choices too. If some other field was recording at that
    // moment, its recording ends without a chord.
    setCaptureTarget(std::nullopt);
}

// Shared by the presets, the road section's modifier choices and a recorded chord, so all three
// store the hotkey under the same keys and in the same order.
void ShortcutsSettingsView::setHotkey(int keyCode, quint64 modifiers, const QString& display) {
    writeChord(Keys::hotkeyKeyCode, Keys::hotkeyModifiers, hotkeyDisplayKey, keyCode, modifiers,
               display);
}

// Used both by a recorded chord and by the Reset button, which passes the defaults.
void ShortcutsSettingsView::setCommandModeShortcut(int keyCode, quint64 modifiers,
                                                   const QString& display) {
    writeChord(Keys::commandModeKeyCode, Keys::commandModeModifiers, commandModeDisplayKey, keyCode,
               modifiers, display);
}

// A recording does not outlive the page's visibility: otherwise leaving the page would keep the
// monitors on and the next chord would be stored in a field out of sight.
void ShortcutsSettingsView::hideEvent(QHideEvent* event) {
    // With nothing recording, the shared capture flag and the fields are left untouched.
    if (captureTarget_) {
        setCaptureTarget(std::nullopt);
    }
    QWidget::hideEvent(event);
}

} // namespace velmora
