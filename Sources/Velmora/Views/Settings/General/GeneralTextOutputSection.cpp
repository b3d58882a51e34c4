/*
 * Builds the settings section that picks where transcribed text goes and shows the options that
 * belong to that choice. The preference store holds the state: a control writes its setting there,
 * the store's change signal leads to refreshAnimated, and that re-reads the settings, refills the
 * widgets and fades the dependent groups in or out. A change of the accessibility permission takes
 * the same path. Because widgets follow the store and not each other, a setting changed elsewhere
 * shows up here too. Construction has a fixed order: build the widgets, fill them, create the
 * visibility objects with their starting state, then connect signals.
 */
#include "GeneralTextOutputSection.h"

#include "RunningNotesPathLabel.h"
#include "Velmora/Design/Motion/VLAnimatedVisibility.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLTransition.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "Velmora/Views/Settings/PreferenceBinding.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "Velmora/Views/Settings/SettingsMenuRow.h"
#include "Velmora/Views/Settings/SettingsSegmentedRow.h"
#include "Velmora/Views/Settings/SettingsSmallButton.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/FileTranscription/RunningNotesFormat.h"
#include "VelmoraCore/FileTranscription/RunningNotesStore.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/AppPreferencesDefaults.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/TextInsertionMethod.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Text/Insertion/TextInsertionReliabilityPolicy.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMimeDatabase>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora {

namespace {

using Keys = AppPreferencesKeys;
using Defaults = AppPreferencesDefaults;
namespace Presentation = TextOutputPresentationSupport;

// Both rows that start with a symbol use this width, so their texts begin at the same horizontal
// position.
constexpr int symbolWidth = 16;
constexpr int sliderWidth = 180;
constexpr int fieldWidth = 64;
// Milliseconds per slider step. The slider's range, the value it writes and the position it is
// given all use this factor, so they stay in step when it changes. The range is cut to whole
// steps: a maximum that is not a multiple of this would leave the slider's end just below it.
constexpr int delayStep = 25;

// The settings whose change the section shows.
const QList<QLatin1StringView> followedKeys{
    Keys::autoPasteAfterTranscription, Keys::clipboardOnly,        Keys::smartCapitalization,
    Keys::runningNotesEnabled,         Keys::runningNotesFilePath, Keys::runningNotesFormat,
    Keys::textInsertionDelay,          Keys::textInsertionMethod,  Keys::restoreClipboardAfterPaste,
};

// Margins and spacing are zero so that dividers and rows sit flush; the rows bring their own
// padding, if any. The layout is installed on the owner, which therefore becomes the parent of the
// widgets added to it.
QVBoxLayout* stack(QWidget* owner) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// The label is created without a parent and gets one when its layout is installed on a widget.
// Word wrap lets long explanations grow downwards instead of forcing the section wider.
VLLabel* caption(const QString& text, const QColor& color) {
    auto* label = new VLLabel(text, VLFont::font(VLTypeSize::caption), color);
    label->setWordWrap(true);
    return label;
}

// "Markdown" for every stored value but "text".
RunningNotesFormat effectiveFormat(const QString& rawValue) {
    // Path resolution, the file type and the default suffix go through this function, so an
    // unknown stored format behaves as Markdown in all three.
    return runningNotesFormatFromRawValue(rawValue) == RunningNotesFormat::text
               ? RunningNotesFormat::text
               : RunningNotesFormat::markdown;
}

} // namespace

// The required services are checked before anything is built, while an empty file panel presenter
// is replaced by the standard panel. The steps in the body depend on each other: refresh writes
// into widgets that buildSection made, the visibility objects wrap groups that must exist, and
// connectControls comes last because refreshAnimated dereferences those visibility objects.
GeneralTextOutputSection::GeneralTextOutputSection(Environment environment, QWidget* parent)
    : QWidget(parent)
    , defaults_(requiredService(std::move(environment.defaults), "defaults"))
    , permissions_(requiredService(environment.permissions, "permissions"))
    , channel_(environment.channel)
    , runningNotes_(requiredService(environment.runningNotes, "runningNotes"))
    , presentFilePanel_(environment.presentFilePanel
                            ? std::move(environment.presentFilePanel)
                            : RunningNotesFilePanel::Presenter(&RunningNotesFilePanel::present))
    , clock_(requiredService(environment.clock, "clock"))
    , desktop_(requiredService(std::move(environment.desktop), "desktop actions")) {
    setObjectName(QStringLiteral("generalTextOutputSection"));
    buildSection();
    refresh();
    // The three visibility objects receive their first state here, so the section starts in its
    // current state. These conditions must match those in refreshAnimated, or a group would start
    // out in one state and jump to another on the first unrelated change.
    accessibilityVisibility_ = new VLAnimatedVisibility(
        *accessibilityRow_, VLTransition::moveAndFade(VLTransition::Edge::top),
        Presentation::needsAccessibilityForInsert(presentationState()), clock_);
    pasteVisibility_ = new VLAnimatedVisibility(*pasteGroup_, VLTransition::opacity(),
                                                !clipboardOnly() && !runningNotesEnabled(), clock_);
    notesVisibility_ =
        new VLAnimatedVisibility(*notesGroup_, VLTransition::moveAndFade(VLTransition::Edge::top),
                                 runningNotesEnabled(), clock_);
    connectControls();
}

GeneralTextOutputSection::~GeneralTextOutputSection() = default;

// The order of the addWidget calls is the order on screen. All groups are built whatever the
// current destination is; showing and hiding them later never creates or destroys widgets, so the
// member pointers stay usable while a group is hidden.
void GeneralTextOutputSection::buildSection() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    section_ =
        new SSection(clock_, QStringLiteral("Text Output & Paste Reliability"), QString(), this);
    column->addWidget(section_);

    QList<SettingsSegmentedOption> options{
        {toRawValue(TextDestination::paste), QStringLiteral("Insert at Cursor")},
        {toRawValue(TextDestination::clipboard), QStringLiteral("Clipboard Only")},
        {toRawValue(TextDestination::notes), QStringLiteral("Running Notes")},
    };
    // No destination is stored as such. The getter derives it from the running notes and clipboard
    // flags, and the setter turns the chosen raw value back into flags, so the option values above
    // must be ones that textDestinationFromRawValue understands.
    destination_ = new SettingsSegmentedRow(
        QStringLiteral("Destination"),
        QStringLiteral("Choose where transcribed text goes: insert at cursor, copy to clipboard, "
                       "or append to a file"),
        std::move(options),
        SettingsBinding<QString>{
            [this] { return toRawValue(textDestination(runningNotesEnabled(), clipboardOnly())); },
            [this](const QString& value) {
                writeDestination(value);
            }});
    destination_->setObjectName(QStringLiteral("destinationRow"));
    section_->addWidget(new SRow(destination_, nullptr, clock_));

    section_->addWidget(new SDivider);
    section_->addWidget(buildReliabilityRow());
    section_->addWidget(buildAccessibilityRow());
    section_->addWidget(buildPasteGroup());
    section_->addWidget(buildNotesGroup());
}

// The symbol, title and detail are left empty here because they depend on the current state;
// refresh fills them, first from the constructor. This row has no visibility object and stays on
// screen for all destinations.
QWidget* GeneralTextOutputSection::buildReliabilityRow() {
    reliabilitySymbol_ = new QLabel;
    reliabilitySymbol_->setObjectName(QStringLiteral("reliabilitySymbol"));
    reliabilitySymbol_->setFixedWidth(symbolWidth);
    reliabilitySymbol_->setAlignment(Qt::AlignCenter);
    reliabilitySymbol_->setAccessibleName(QString());
    reliabilityTitle_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::headline), VLColor::textPrimary());
    reliabilityTitle_->setObjectName(QStringLiteral("reliabilityTitle"));
    reliabilityDetail_ = caption(QString(), VLColor::textSecondary());
    reliabilityDetail_->setObjectName(QStringLiteral("reliabilityDetail"));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(VLSpacing::xxSmall);
    texts->addWidget(reliabilityTitle_);
    texts->addWidget(reliabilityDetail_);
    pasteHelp_ =
        makeSettingsSmallButton(QStringLiteral("Paste Help"),
                                QStringLiteral("Open paste troubleshooting"), "pasteHelpButton");

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(VLSpacing::medium);
    line->addWidget(reliabilitySymbol_, 0, Qt::AlignTop);
    line->addLayout(texts, 1);
    line->addWidget(pasteHelp_, 0, Qt::AlignVCenter);
    auto* row = new SRow(line, nullptr, clock_);
    row->setObjectName(QStringLiteral("reliabilityRow"));
    return row;
}

// The divider is placed inside the container, not in the section, so that it disappears together
// with the row. The paste and notes groups do the same; otherwise hiding a group would leave a
// stray line behind.
QWidget* GeneralTextOutputSection::buildAccessibilityRow() {
    accessibilityRow_ = new QWidget;
    accessibilityRow_->setObjectName(QStringLiteral("accessibilityRow"));
    auto* group = stack(accessibilityRow_);
    group->addWidget(new SDivider);

    auto* symbol = new QLabel;
    symbol->setFixedWidth(symbolWidth);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(SymbolIcon::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                         VLColor::warning(), VLTypeSize::headline,
                                         devicePixelRatioF()));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(VLSpacing::xxSmall);
    texts->addWidget(new VLLabel(QStringLiteral("Paste access required to insert at the cursor"),
                                 VLFont::font(VLTypeSize::headline), VLColor::textPrimary()));
    texts->addWidget(caption(QStringLiteral("Until it's on, ") + AppBranding::displayName +
                                 QStringLiteral(" copies to the clipboard instead."),
                             VLColor::textSecondary()));
    // The button gets no text here: its label depends on the permission status and is set in
    // refresh.
    accessibilityButton_ = new QPushButton;
    accessibilityButton_->setObjectName(QStringLiteral("accessibilityButton"));
    accessibilityButton_->setFont(VLFont::font(VLTypeSize::caption));
    accessibilityButton_->setToolTip(
        QStringLiteral("Grant paste access so transcriptions insert where you're typing"));
    // In a QDialog, an auto-default button can be triggered by the Enter key pressed in another
    // control. Turning that off keeps a permission request from starting by accident.
    accessibilityButton_->setAutoDefault(false);
    VLStyleSheet::applyProminentButton(*accessibilityButton_, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*accessibilityButton_);

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(VLSpacing::medium);
    line->addWidget(symbol, 0, Qt::AlignTop);
    line->addLayout(texts, 1);
    line->addWidget(accessibilityButton_, 0, Qt::AlignVCenter);
    group->addWidget(new SRow(line, nullptr, clock_));
    return accessibilityRow_;
}

// Both toggles read and write the store through their bindings and need no connection in
// connectControls. They do need refresh to be called on them when the store changes from
// elsewhere.
QWidget* GeneralTextOutputSection::buildPasteGroup() {
    pasteGroup_ = new QWidget;
    pasteGroup_->setObjectName(QStringLiteral("pasteOptions"));
    auto* group = stack(pasteGroup_);
    smartCapitalization_ = new SToggle(
        QStringLiteral("Smart capitalization"),
        QStringLiteral("Lowercases the first word when pasting mid-sentence to match surrounding "
                       "text"),
        PreferenceBinding::boolean(defaults_, Keys::smartCapitalization,
                                   Defaults::smartCapitalization));
    smartCapitalization_->setObjectName(QStringLiteral("smartCapitalizationToggle"));
    restoreClipboard_ = new SToggle(
        QStringLiteral("Restore clipboard after paste"),
        QStringLiteral("Put the previous clipboard content back when the paste shortcut leaves "
                       "the transcript on the clipboard."),
        PreferenceBinding::boolean(defaults_, Keys::restoreClipboardAfterPaste,
                                   Defaults::restoreClipboardAfterPaste));
    restoreClipboard_->setObjectName(QStringLiteral("restoreClipboardToggle"));
    group->addWidget(new SDivider);
    group->addWidget(new SRow(smartCapitalization_, nullptr, clock_));
    group->addWidget(new SDivider);
    group->addWidget(buildPasteDelayRow());
    group->addWidget(new SDivider);
    group->addWidget(new SRow(restoreClipboard_, nullptr, clock_));
    return pasteGroup_;
}

// The slider and the number field edit the same setting in different units: the slider counts
// steps, the field counts milliseconds. Position 6 on the slider and 150 in the field are the same
// delay. The field can therefore hold values between two slider steps, such as 110.
QWidget* GeneralTextOutputSection::buildPasteDelayRow() {
    delaySlider_ = new QSlider(Qt::Horizontal);
    delaySlider_->setObjectName(QStringLiteral("pasteDelaySlider"));
    // One slider step is 25 ms.
    delaySlider_->setRange(
        0, static_cast<int>(TextInsertionReliabilityPolicy::maximumPasteDelayMilliseconds /
                            delayStep));
    delaySlider_->setFixedWidth(sliderWidth);
    delayField_ = new QSpinBox;
    delayField_->setObjectName(QStringLiteral("pasteDelayField"));
    delayField_->setRange(
        0, static_cast<int>(TextInsertionReliabilityPolicy::maximumPasteDelayMilliseconds));
    delayField_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    delayField_->setFixedWidth(fieldWidth);
    delayField_->setAlignment(Qt::AlignRight);
    auto* title = new VLLabel(QStringLiteral("Paste delay"), VLFont::font(VLTypeSize::headline),
                              VLColor::textPrimary());
    auto* unit = new VLLabel(QStringLiteral("ms"), VLFont::font(VLTypeSize::caption),
                             VLColor::textSecondary());
    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(VLSpacing::small);
    controls->addWidget(title);
    controls->addStretch(1);
    controls->addWidget(delaySlider_);
    controls->addWidget(delayField_);
    controls->addWidget(unit);

    auto* presets = new QHBoxLayout;
    presets->setContentsMargins(0, 0, 0, 0);
    presets->setSpacing(VLSpacing::small);
    const struct {
        const char* objectName;
        QString title;
        int milliseconds;
    } choices[] = {{"pasteDelayFast", QStringLiteral("Fast"), 50},
                   {"pasteDelaySafer", QStringLiteral("Safer"), 150},
                   {"pasteDelaySlowApps", QStringLiteral("Slow apps"), 300}};
    for (const auto& choice : choices) {
        QPushButton* preset = makeSettingsSmallButton(
            choice.title, QStringLiteral("Use a %1 ms paste delay").arg(choice.milliseconds),
            choice.objectName);
        // The number is copied into a local and captured by value because the choices array is
        // gone by the time the button is clicked.
        const double milliseconds = choice.milliseconds;
        connect(preset, &QPushButton::clicked, this, [this, milliseconds] {
            // The preset writes to the store and does not touch the slider or the field; the
            // change signal brings both to the new value. The presets 50, 150 and 300 are whole
            // multiples of the slider step (2, 6 and 12 steps), so rounding does not shift them.
            defaults_->setNumber(Keys::textInsertionDelay, milliseconds);
        });
        presets->addWidget(preset);
    }
    presets->addStretch(1);

    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(VLSpacing::small);
    lines->addLayout(controls);
    lines->addWidget(caption(QStringLiteral("Increase when the target app needs more time before "
                                            "Ctrl+V."),
                             VLColor::textTertiary()));
    lines->addLayout(presets);
    auto* row = new SRow(lines, nullptr, clock_);
    row->setObjectName(QStringLiteral("pasteDelayRow"));
    return row;
}

// Holds the format picker and the file location. The path label starts empty and is filled by
// refreshNotes.
QWidget* GeneralTextOutputSection::buildNotesGroup() {
    notesGroup_ = new QWidget;
    notesGroup_->setObjectName(QStringLiteral("runningNotesOptions"));
    auto* group = stack(notesGroup_);

    formatPicker_ = new QComboBox;
    formatPicker_->setObjectName(QStringLiteral("runningNotesFormatPicker"));
    formatPicker_->setToolTip(
        QStringLiteral("Markdown adds timestamps and headers; plain text appends raw "
                       "transcriptions"));
    for (const RunningNotesFormat format : allRunningNotesFormats) {
        // The title is for display; the raw value stored as item data is what gets written to the
        // settings and what refreshNotes searches for. Changing a title is harmless to stored
        // settings, changing a raw value is not.
        formatPicker_->addItem(title(format), toRawValue(format));
    }
    auto* format = new QVBoxLayout;
    format->setContentsMargins(0, 0, 0, 0);
    format->setSpacing(VLSpacing::xSmall);
    format->addWidget(new SettingsMenuRow(QStringLiteral("Format"), formatPicker_));
    format->addWidget(caption(QStringLiteral("Markdown includes timestamps and mode headers. Plain "
                                             "text appends raw transcriptions."),
                              VLColor::textTertiary()));
    group->addWidget(new SDivider);
    group->addWidget(new SRow(format, nullptr, clock_));

    notesPath_ = new RunningNotesPathLabel;
    notesPath_->setObjectName(QStringLiteral("runningNotesPath"));
    chooseFile_ = makeSettingsSmallButton(QStringLiteral("Choose File"),
                                          QStringLiteral("Select a file for running notes output"),
                                          "chooseRunningNotesFileButton");
    revealFile_ =
        makeSettingsSmallButton(QStringLiteral("Reveal in File Manager"),
                                QStringLiteral("Show the storage folder in the file manager"),
                                "revealRunningNotesFileButton");
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(VLSpacing::small);
    buttons->addWidget(chooseFile_);
    buttons->addWidget(revealFile_);
    buttons->addStretch(1);
    auto* location = new QVBoxLayout;
    location->setContentsMargins(0, 0, 0, 0);
    location->setSpacing(VLSpacing::xSmall);
    location->addWidget(caption(QStringLiteral("Location"), VLColor::textSecondary()));
    location->addWidget(notesPath_);
    location->addLayout(buttons);
    group->addWidget(new SDivider);
    group->addWidget(new SRow(location, nullptr, clock_));
    return notesGroup_;
}

// Called once, at the end of the constructor. Handlers for settings write to the store and leave
// the display to the refresh that follows. The section is the context object of each connection,
// so Qt drops them when it is destroyed, even if the shared store or the permissions object lives
// on.
void GeneralTextOutputSection::connectControls() {
    connect(pasteHelp_, &QPushButton::clicked, this,
            [this] { desktop_->open(AppBranding::pasteTroubleshootingURL().toString()); });
    connect(accessibilityButton_, &QPushButton::clicked, this,
            &GeneralTextOutputSection::accessibilityAction);
    // Converts steps to milliseconds, for example 4 steps to 100. Moves made by refreshPasteDelay
    // do not arrive here, since it blocks the signals.
    connect(delaySlider_, &QSlider::valueChanged, this,
            [this](int steps) { writePasteDelay(steps * delayStep); });
    // With the spin box's default keyboard tracking this runs while the user is still typing, not
    // just when editing ends, so intermediate numbers are handed to writePasteDelay as well.
    connect(delayField_, &QSpinBox::valueChanged, this,
            [this](int milliseconds) { writePasteDelay(milliseconds); });
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // refreshNotes can select an entry without writing the setting back and needs no signal
    // blocker.
    connect(formatPicker_, &QComboBox::activated, this, [this](int index) {
        defaults_->setString(Keys::runningNotesFormat, formatPicker_->itemData(index).toString());
    });
    connect(chooseFile_, &QPushButton::clicked, this,
            &GeneralTextOutputSection::chooseRunningNotesFile);
    connect(revealFile_, &QPushButton::clicked, this,
            &GeneralTextOutputSection::revealRunningNotesFile);
    connect(defaults_.get(), &UserDefaultsStore::valueChanged, this, [this](const QString& key) {
        // The store reports changes of unrelated settings as well, and those are skipped. The
        // insertion method is followed although no control here edits it, because it is part of
        // the state that the reliability row is computed from. A new setting that affects this
        // section must be added to followedKeys, or the display goes stale.
        if (std::any_of(followedKeys.begin(), followedKeys.end(),
                        [&key](QLatin1StringView followed) { return key == followed; })) {
            refreshAnimated();
        }
    });
    connect(&permissions_, &PermissionsManager::accessibilityStatusChanged, this,
            &GeneralTextOutputSection::refreshAnimated);
}

// Takes a fresh snapshot of the settings and the permission on each call and caches nothing. It
// touches no widgets, so the constructor can use it before the visibility objects exist. An
// insertion method that was never stored counts as automatic.
TextOutputPresentationSupport::State GeneralTextOutputSection::presentationState() const {
    return {
        .runningNotesEnabled = runningNotesEnabled(),
        .clipboardOnly = clipboardOnly(),
        .channel = channel_,
        .accessibility = permissions_.accessibilityStatus(),
        .textInsertionMethodRaw = defaults_->string(Keys::textInsertionMethod)
                                      .value_or(toRawValue(TextInsertionMethod::automatic)),
        .storedPasteDelay = defaults_->storedNumber(Keys::textInsertionDelay),
    };
}

// Uses the same kind of binding as the toggles, with the declared default as its fallback, so this
// class does not repeat the rule for a setting that was never stored.
bool GeneralTextOutputSection::runningNotesEnabled() const {
    return PreferenceBinding::boolean(defaults_, Keys::runningNotesEnabled,
                                      Defaults::runningNotesEnabled)
        .get();
}

bool GeneralTextOutputSection::clipboardOnly() const {
    return PreferenceBinding::boolean(defaults_, Keys::clipboardOnly, Defaults::clipboardOnly)
        .get();
}

// A raw value that names no destination leaves the settings untouched. Otherwise all three flags
// are written, even those that stay the same, so that nothing from the previous destination
// remains set. The destination is later read back from the last two flags.
void GeneralTextOutputSection::writeDestination(const QString& rawValue) {
    const std::optional<TextDestination> destination = textDestinationFromRawValue(rawValue);
    if (!destination) {
        return;
    }
    const TextDestinationFlags stored = flags(*destination);
    defaults_->setBoolean(Keys::autoPasteAfterTranscription, stored.autoPaste);
    defaults_->setBoolean(Keys::clipboardOnly, stored.clipboardOnly);
    defaults_->setBoolean(Keys::runningNotesEnabled, stored.runningNotesEnabled);
}

// The slider and the field both store through here, so storablePasteDelay has the last word on the
// number that is kept for either of them.
void GeneralTextOutputSection::writePasteDelay(double milliseconds) {
    defaults_->setNumber(Keys::textInsertionDelay, Presentation::storablePasteDelay(milliseconds));
}

// Tests the same status as the button label in refresh: denied reads "Open Settings" and opens
// them, any other status reads "Enable" and sends a request. Change both places together. The
// status is read at the moment of the click.
void GeneralTextOutputSection::accessibilityAction() {
    if (permissions_.accessibilityStatus() == PermissionStatus::denied) {
        permissions_.openAccessibilitySettings();
    } else {
        permissions_.requestAccessibility();
    }
}

// Content is refreshed first, so a group that slides in already shows current values. With running
// notes on, the notes group shows and the paste group hides; with clipboard only and notes off,
// both are hidden; with both flags off, just the paste options show.
void GeneralTextOutputSection::refreshAnimated() {
    refresh();
    const TextOutputPresentationSupport::State state = presentationState();
    accessibilityVisibility_->setPresented(Presentation::needsAccessibilityForInsert(state),
                                           VLAnimation::quick());
    pasteVisibility_->setPresented(!state.clipboardOnly && !state.runningNotesEnabled,
                                   VLAnimation::quick());
    notesVisibility_->setPresented(state.runningNotesEnabled, VLAnimation::quick());
}

// Updates contents without touching visibility, which is why the constructor can call it before
// the visibility objects are made.
void GeneralTextOutputSection::refresh() {
    const TextOutputPresentationSupport::State state = presentationState();
    destination_->refresh();

    const Presentation::PasteReliability reliability = Presentation::pasteReliability(state);
    const QColor& tone = reliability.tone == Presentation::PasteReliability::Tone::warning
                             ? VLColor::warning()
                             : VLColor::success();
    reliabilitySymbol_->setPixmap(SymbolIcon::pixmap(reliability.symbolName, tone,
                                                     VLTypeSize::headline, devicePixelRatioF()));
    // A pixmap cannot tell which symbol or colour it was drawn from, so both are kept on the label
    // as dynamic properties that can be read back.
    reliabilitySymbol_->setProperty("symbolName", reliability.symbolName);
    reliabilitySymbol_->setProperty("toneColor", QVariant::fromValue(tone));
    reliabilityTitle_->setText(reliability.title);
    reliabilityDetail_->setText(reliability.detail);
    section_->footerLabel()->setText(Presentation::footer(state));

    accessibilityButton_->setText(state.accessibility == PermissionStatus::denied
                                      ? QStringLiteral("Open Settings")
                                      : QStringLiteral("Enable"));
    smartCapitalization_->refresh();
    restoreClipboard_->refresh();
    refreshPasteDelay();
    refreshNotes();
}

void GeneralTextOutputSection::refreshPasteDelay() {
    const double delay =
        Presentation::displayedPasteDelay(defaults_->storedNumber(Keys::textInsertionDelay));
    // Without the blockers, setValue would emit valueChanged and the handlers would store the
    // rounded number. A stored 110 puts the slider at 4 steps, which would be written back as 100
    // and overwrite the exact value. The blockers last until the function returns and cover both
    // controls.
    const QSignalBlocker sliderBlocker(delaySlider_);
    const QSignalBlocker fieldBlocker(delayField_);
    // The slider takes the nearest step while the field drops the fraction: 130.7 gives 5 steps
    // (5.228 rounded) and 130 in the field. Values outside a control's range are clamped by
    // setValue.
    delaySlider_->setValue(static_cast<int>(std::lround(delay / delayStep)));
    delayField_->setValue(static_cast<int>(std::trunc(delay)));
}

void GeneralTextOutputSection::refreshNotes() {
    const QString rawFormat =
        defaults_->string(Keys::runningNotesFormat).value_or(QString(Defaults::runningNotesFormat));
    // The lookup uses the raw stored value, not effectiveFormat. For a value that is not in the
    // list findData returns -1, which leaves the picker without a selection.
    formatPicker_->setCurrentIndex(formatPicker_->findData(rawFormat));
    notesPath_->setPath(QString::fromStdString(runningNotesResolvedURL().string()));
}

// The path label, the file panel and the reveal button all ask here, so they agree on one file.
// The result comes from the notes store, which is given the stored path and the effective format,
// and not from the setting alone.
std::filesystem::path GeneralTextOutputSection::runningNotesResolvedURL() const {
    const QString rawFormat =
        defaults_->string(Keys::runningNotesFormat).value_or(QString(Defaults::runningNotesFormat));
    return runningNotes_.resolvedFileURL(defaults_->string(Keys::runningNotesFilePath),
                                         effectiveFormat(rawFormat));
}

QMimeType GeneralTextOutputSection::runningNotesContentType() const {
    const QMimeDatabase types;
    const QMimeType plainText = types.mimeTypeForName(QStringLiteral("text/plain"));
    const QString rawFormat =
        defaults_->string(Keys::runningNotesFormat).value_or(QString(Defaults::runningNotesFormat));
    if (effectiveFormat(rawFormat) == RunningNotesFormat::text) {
        return plainText;
    }
    // MatchExtension looks at the name alone, so no file called notes.md has to exist.
    const QMimeType markdown =
        types.mimeTypeForFile(QStringLiteral("notes.md"), QMimeDatabase::MatchExtension);
    // For an extension it does not know, QMimeDatabase returns its default type, which is still
    // valid. Both tests are therefore needed before falling back to plain text on systems without
    // a Markdown entry.
    return markdown.isValid() && !markdown.isDefault() ? markdown : plainText;
}

void GeneralTextOutputSection::chooseRunningNotesFile() {
    const std::filesystem::path current = runningNotesResolvedURL();
    const QMimeType type = runningNotesContentType();
    const QString rawFormat =
        defaults_->string(Keys::runningNotesFormat).value_or(QString(Defaults::runningNotesFormat));
    // The panel starts from the file in use now: for /home/me/Notes/log.md the directory is
    // /home/me/Notes and the suggested name log.md. The filter and the suffix both follow the
    // effective format.
    const RunningNotesFilePanel::Request request{
        .directory = QString::fromStdString(current.parent_path().string()),
        .fileName = QString::fromStdString(current.filename().string()),
        .nameFilter = type.filterString(),
        .defaultSuffix = fileExtension(effectiveFormat(rawFormat)),
    };
    // The callback holds its own reference to the store and does not capture this, so an answer
    // that arrives after the section is gone still has a live object to write to.
    const std::shared_ptr<UserDefaultsStore> defaults = defaults_;
    presentFilePanel_(*this, request, [defaults](std::optional<QString> chosen) {
        // An empty result leaves the stored path as it was. A chosen path is only stored here; the
        // label changes through the store's signal.
        if (chosen) {
            defaults->setString(Keys::runningNotesFilePath, *chosen);
        }
    });
}

void GeneralTextOutputSection::revealRunningNotesFile() const {
    const std::filesystem::path file = runningNotesResolvedURL();
    // Passing an error code selects the filesystem overloads that do not throw. Its value is not
    // examined: a path that cannot be queried simply counts as not being a file or folder.
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) {
        desktop_->open(QString::fromStdString(file.string()));
        return;
    }
    // Before the first append the folder may not exist yet either: the
    // nearest folder that does is opened instead.
    std::filesystem::path folder = file.parent_path();
    // Climbs until a folder exists. If /home/me exists but /home/me/Notes does not, a file in
    // /home/me/Notes/Daily leads to /home/me after two steps. The comparison with parent_path ends
    // the loop at the root, which is its own parent, and the empty test ends it for a relative
    // path that runs out of parts.
    while (!folder.empty() && !std::filesystem::is_directory(folder, error) &&
           folder != folder.parent_path()) {
        folder = folder.parent_path();
    }
    desktop_->open(QString::fromStdString(folder.string()));
}

} // namespace velmora
