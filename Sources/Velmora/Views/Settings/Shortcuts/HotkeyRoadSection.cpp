/*
 * Builds the settings card that reports how the global hotkey arrives and lets the user act on it.
 * The constructor creates the fixed rows once and ends in refresh(), which reads the status object
 * and the stored hotkey, makes one guide from them and sets texts, visibility and enabled states
 * from it. The status object's change signal leads back to the same refresh(), so a change needs
 * no update path of its own. The binding lines are the exception to the fixed rows: they are torn
 * down and built again when the guide's list of them differs. Button presses go to the status
 * object, the supplied operations or the arrival check.
 */
#include "HotkeyRoadSection.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SettingsSmallButton.h"
#include "VelmoraCore/Preferences/ShortcutChordLabel.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace velmora {
namespace {

// The order here is the order of the buttons. The display text travels with the choice to
// chooseModifier; the button's own label comes from ShortcutChordLabel instead, so the two may
// read differently.
const std::array hotkeyRoadModifierChoices{
    HotkeyRoadSection::ModifierChoice{61, AppStoreHotkeyTranslation::nsOptionBit, "Right Option",
                                      "modifierRightAlt"},
    HotkeyRoadSection::ModifierChoice{62, AppStoreHotkeyTranslation::nsControlBit, "Right Control",
                                      "modifierRightControl"},
};

// Returned without a parent: the layout or section the caller adds it to takes it over. The text
// starts empty and is filled in by the caller, by refresh() or by a button's result.
VLLabel* hotkeyRoadCaption(const char* objectName) {
    auto* label =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textSecondary());
    label->setObjectName(QString::fromLatin1(objectName));
    label->setWordWrap(true);
    label->setContentsMargins(4, 0, 4, 0);
    return label;
}

// Has no parent yet; each caller fills it and hands it to an SRow. The zero margins leave the
// spacing around the line to that row.
QHBoxLayout* hotkeyRoadLine() {
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    return line;
}

} // namespace

// The order of the calls in the body is the order of the rows on the card, because each build
// method appends to section_ itself; section_ must therefore exist before the first of them runs.
// Either function in `operations` may be empty, and both are tested before use.
HotkeyRoadSection::HotkeyRoadSection(
    HotkeyRoadStatus& status, Operations operations,
    const ShortcutCaptureMonitorCoordinator::MonitorOperations& monitors, ContinuousClock& clock,
    QWidget* parent)
    : QWidget(parent)
    , status_(status)
    , operations_(std::move(operations))
    , clock_(clock)
    , arrivalCheck_(monitors.addGlobalMonitor, monitors.removeMonitor,
                    ScheduledHandle::delayedMainActorTask(clock)) {
    setObjectName(QStringLiteral("hotkeyRoadSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    section_ = new SSection(clock_, sectionTitle,
                            QStringLiteral("What carries the global hotkey on this desktop, and "
                                           "what that allows."),
                            this);
    section_->setObjectName(QStringLiteral("hotkeyRoadCard"));
    column->addWidget(section_);

    auto* titleLine = hotkeyRoadLine();
    titleLine->addWidget(
        new VLLabel(inUseText, VLFont::font(VLTypeSize::body), VLColor::textPrimary()));
    titleLine->addStretch(1);
    roadTitle_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::body, QFont::DemiBold), VLColor::primary());
    roadTitle_->setObjectName(QStringLiteral("hotkeyRoadTitle"));
    titleLine->addWidget(roadTitle_);
    section_->addWidget(new SRow(titleLine, nullptr, clock_));
    allows_ = hotkeyRoadCaption("hotkeyRoadAllows");
    // Replaces the caption's usual margins to leave a gap below, which sets the road's description
    // apart from the notes that follow.
    allows_->setContentsMargins(4, 0, 4, VLSpacing::small);
    section_->addWidget(allows_);
    reasonNote_ = hotkeyRoadCaption("hotkeyRoadReason");
    reasonNote_->setColor(VLColor::warning());
    section_->addWidget(reasonNote_);
    unboundNote_ = hotkeyRoadCaption("hotkeyUnboundNote");
    unboundNote_->setColor(VLColor::warning());
    // This text is fixed, so it is set once here and refresh() only shows or hides the label.
    unboundNote_->setText(HotkeyRoadGuide::unboundNote);
    section_->addWidget(unboundNote_);
    desktopNote_ = hotkeyRoadCaption("hotkeyDesktopNote");
    section_->addWidget(desktopNote_);

    buildDesktopBinding();
    bindingsBox_ = new QWidget;
    bindingsBox_->setObjectName(QStringLiteral("compositorBindings"));
    auto* bindingsColumn = new QVBoxLayout(bindingsBox_);
    bindingsColumn->setContentsMargins(0, 0, 0, 0);
    bindingsColumn->setSpacing(SSection::spacing);
    section_->addWidget(bindingsBox_);
    copyResult_ = hotkeyRoadCaption("copyBindingResult");
    copyResult_->setColor(VLColor::primary());
    section_->addWidget(copyResult_);
    buildModifierChoices();
    buildKdeCheck();
    holdReason_ = hotkeyRoadCaption("holdToTalkReason");
    section_->addWidget(holdReason_);
    cancelNote_ = hotkeyRoadCaption("hotkeyCancelNote");
    section_->addWidget(cancelNote_);

    connect(&status_, &HotkeyRoadStatus::changed, this, &HotkeyRoadSection::refresh);
    // The signal reports later changes only, so the first state is read here. It has to come last:
    // refresh() writes to widgets made by every build method above.
    refresh();
}

HotkeyRoadSection::~HotkeyRoadSection() = default;

// Builds the row for a shortcut the desktop holds. The trigger label stays empty until refresh()
// fills it, and refresh() also hides the whole row, result line included, when the guide says the
// desktop does not own the binding.
void HotkeyRoadSection::buildDesktopBinding() {
    desktopBindingRow_ = new QWidget;
    desktopBindingRow_->setObjectName(QStringLiteral("desktopBindingRow"));
    auto* rows = new QVBoxLayout(desktopBindingRow_);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* line = hotkeyRoadLine();
    line->addWidget(new VLLabel(QStringLiteral("Record / Stop"), VLFont::font(VLTypeSize::body),
                                VLColor::textPrimary()));
    line->addStretch(1);
    desktopTrigger_ = new VLLabel(QString(), VLFont::font(VLTypeSize::body, QFont::DemiBold),
                                  VLColor::textPrimary());
    desktopTrigger_->setObjectName(QStringLiteral("desktopTrigger"));
    line->addWidget(desktopTrigger_);
    changeShortcutButton_ = makeSettingsSmallButton(
        changeShortcutText, QStringLiteral("Change the shortcut in the desktop's own settings"),
        "changeShortcutButton");
    line->addWidget(changeShortcutButton_);
    rows->addWidget(new SRow(line, nullptr, clock_));
    changeResult_ = hotkeyRoadCaption("changeShortcutResult");
    rows->addWidget(changeResult_);
    section_->addWidget(desktopBindingRow_);

    connect(changeShortcutButton_, &QPushButton::clicked, this, [this] {
        // Clears an earlier refusal first, so that it does not stand beside a request still
        // waiting for its answer.
        changeResult_->setText(QString());
        // The answer may come after the section is gone, since status_ outlives it. The guarded
        // pointer turns null then, and the callback does nothing.
        const QPointer self(this);
        status_.changeShortcut([self](bool accepted) {
            if (self) {
                self->changeResult_->setText(accepted ? QString() : changeRefusedText);
            }
        });
    });
}

// Makes one button per entry of hotkeyRoadModifierChoices. The buttons are kept in
// modifierButtons_ because refresh() enables or disables them together, with the refusal text
// below them.
void HotkeyRoadSection::buildModifierChoices() {
    modifierRow_ = new QWidget;
    modifierRow_->setObjectName(QStringLiteral("modifierAloneChoices"));
    auto* rows = new QVBoxLayout(modifierRow_);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* line = hotkeyRoadLine();
    line->addWidget(new VLLabel(QStringLiteral("A modifier on its own:"),
                                VLFont::font(VLTypeSize::caption), VLColor::textTertiary()));
    for (const ModifierChoice& choice : hotkeyRoadModifierChoices) {
        const QString label = ShortcutChordLabel::text(choice.keyCode, choice.modifier);
        QPushButton* button = makeSettingsSmallButton(
            label, label + QStringLiteral(" on its own starts and stops recording"),
            choice.objectName);
        // The choice is captured by value, so the handler does not depend on the loop's reference.
        connect(button, &QPushButton::clicked, this, [this, choice] {
            if (operations_.chooseModifier) {
                operations_.chooseModifier(choice);
            }
        });
        modifierButtons_.append(button);
        line->addWidget(button);
    }
    line->addStretch(1);
    rows->addWidget(new SRow(line, nullptr, clock_));
    modifierRefusal_ = hotkeyRoadCaption("modifierAloneRefusal");
    rows->addWidget(modifierRefusal_);
    section_->addWidget(new SDivider);
    section_->addWidget(modifierRow_);
}

// Builds the note and the arrival check in one box, so that refresh() can show or hide them
// together.
void HotkeyRoadSection::buildKdeCheck() {
    kdeBox_ = new QWidget;
    kdeBox_->setObjectName(QStringLiteral("kdeLegacyX11Check"));
    auto* rows = new QVBoxLayout(kdeBox_);
    rows->setContentsMargins(0, 0, 0, 0);
    VLLabel* note = hotkeyRoadCaption("kdeLegacyX11Note");
    note->setText(HotkeyRoadGuide::kdeLegacyX11Note);
    rows->addWidget(note);
    auto* line = hotkeyRoadLine();
    pressItNowButton_ = makeSettingsSmallButton(
        pressItNowText,
        QStringLiteral("Watches for 5 seconds whether a modifier key on its own reaches Dantrel"),
        "pressItNowButton");
    line->addWidget(pressItNowButton_);
    pressItNowResult_ = hotkeyRoadCaption("pressItNowResult");
    line->addWidget(pressItNowResult_, 1);
    rows->addWidget(new SRow(line, nullptr, clock_));
    section_->addWidget(kdeBox_);

    connect(pressItNowButton_, &QPushButton::clicked, this, [this] {
        pressItNowResult_->setText(ModifierArrivalCheck::waitingText);
        // Disabled until the outcome arrives, so a second click cannot start the check again while
        // one is running.
        pressItNowButton_->setEnabled(false);
        arrivalCheck_.start([this](ModifierArrivalCheck::Outcome outcome) {
            pressItNowResult_->setText(ModifierArrivalCheck::text(outcome));
            pressItNowButton_->setEnabled(true);
            // A check that could not watch says nothing of the desktop.
            if (outcome != ModifierArrivalCheck::Outcome::cannotWatch) {
                // Arrived is passed on as true and any other outcome that gets here as false.
                // After cannotWatch nothing is reported, so the status is not told that modifiers
                // fail to arrive.
                status_.modifierArrivalChecked(outcome == ModifierArrivalCheck::Outcome::arrived);
            }
        });
    });
}

// Works everything out again from the current values, so it may be called at any time and
// repeatedly. The results of "Change shortcut" and "Press it now" are left as they are.
void HotkeyRoadSection::refresh() {
    // Without a reader for the stored hotkey, the guide is made for key code 49 with no modifiers.
    const auto [keyCode, modifiers] =
        operations_.storedHotkey ? operations_.storedHotkey() : std::pair<qint64, qint64>{49, 0};
    const HotkeyRoadGuide guide = HotkeyRoadGuide::make(
        status_.road(), status_.capabilities(), keyCode, modifiers, status_.onlyTapsArrive(),
        status_.reason(), HotkeyRoadGuide::desktopFrom(status_.currentDesktop()),
        status_.compositorBindingSeen());
    // Compared before guide_ is overwritten, or the difference would be lost. With an unchanged
    // list the rows stay, and with them any text the user has selected. The empty-list test also
    // covers the first run, when no row has been built.
    const bool bindingsChanged = guide.bindings != guide_.bindings || copyButtons_.isEmpty();
    guide_ = guide;

    roadTitle_->setText(guide_.title);
    allows_->setText(guide_.allows);
    reasonNote_->setText(guide_.reasonNote);
    reasonNote_->setVisible(!guide_.reasonNote.isEmpty());
    unboundNote_->setVisible(guide_.reach == HotkeyReach::unbound);
    desktopNote_->setText(guide_.desktopNote);
    desktopNote_->setVisible(!guide_.desktopNote.isEmpty());
    desktopBindingRow_->setVisible(guide_.desktopOwnsBinding);
    const QString trigger = status_.desktopTrigger();
    desktopTrigger_->setText(trigger.isEmpty() ? noDesktopTriggerText : trigger);
    desktopTrigger_->setColor(trigger.isEmpty() ? VLColor::textTertiary() : VLColor::textPrimary());
    if (bindingsChanged) {
        rebuildBindings();
    }
    bindingsBox_->setVisible(!guide_.bindings.empty());
    // Stays hidden until a copy has been tried, and goes away with the lines it speaks of.
    copyResult_->setVisible(!guide_.bindings.empty() && !copyResult_->text().isEmpty());

    for (QPushButton* button : modifierButtons_) {
        button->setEnabled(guide_.offersModifierAlone);
        if (!guide_.offersModifierAlone) {
            button->setToolTip(guide_.modifierAloneRefusal);
        }
    }
    modifierRefusal_->setText(guide_.modifierAloneRefusal);
    modifierRefusal_->setVisible(!guide_.offersModifierAlone);
    // The check stays at hand once it has made the modifiers usable, so it
    // can be run again after the desktop's setting changed.
    const bool portalSeesModifierAlone =
        status_.road() == HotkeyRoad::desktopShortcutPortal && status_.modifierAloneArrives();
    // On KDE with the portal, the box shows while modifiers are refused; once the check has seen
    // one arrive, offersModifierAlone may turn true, and portalSeesModifierAlone then keeps the
    // box visible. On another road that offers modifiers, both conditions are false and it hides.
    kdeBox_->setVisible(status_.isKdeDesktop() &&
                        (!guide_.offersModifierAlone || portalSeesModifierAlone));
    holdReason_->setText(guide_.holdToTalkReason);
    holdReason_->setVisible(!guide_.offersHoldToTalk);
    cancelNote_->setText(guide_.cancelNote);
    cancelNote_->setVisible(!guide_.cancelNote.isEmpty());
}

// Replaces all headings and rows with those of guide_, so guide_ must already hold the new list.
void HotkeyRoadSection::rebuildBindings() {
    QLayout* column = bindingsBox_->layout();
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deleting a layout item does not delete its widget, so each is released separately.
            // The widget goes later, from the event loop, so a button whose click is still being
            // handled is not destroyed under its own signal.
            widget->deleteLater();
        }
        delete item;
    }
    // The old buttons are about to be deleted, so no pointer to them may remain in the list.
    copyButtons_.clear();
    for (const HotkeyRoadGuide::BindingLines& binding : guide_.bindings) {
        auto* heading =
            new VLLabel(binding.desktop, VLFont::font(VLTypeSize::caption, QFont::DemiBold),
                        VLColor::textSecondary());
        heading->setContentsMargins(4, VLSpacing::small, 4, 0);
        column->addWidget(heading);
        // Two desktops with two and one lines give two headings, three rows and three entries in
        // copyButtons_, numbered straight through in that order.
        for (const QString& text : binding.lines) {
            auto* line = hotkeyRoadLine();
            auto* code = new VLLabel(
                text, VLFont::font(VLTypeSize::caption, QFont::Normal, VLFont::Design::monospaced),
                VLColor::textPrimary());
            code->setObjectName(QStringLiteral("bindingLine"));
            code->setWordWrap(true);
            code->setTextInteractionFlags(Qt::TextSelectableByMouse);
            line->addWidget(code, 1);
            QPushButton* copyButton = makeSettingsSmallButton(
                QStringLiteral("Copy"), QStringLiteral("Put this line on the clipboard"),
                "copyBindingButton");
            // Every button reads "Copy", so the accessible name adds the line to tell them apart.
            copyButton->setAccessibleName(QStringLiteral("Copy ") + text);
            // The text is captured by value because the next refresh() replaces the guide that
            // owns the string.
            connect(copyButton, &QPushButton::clicked, this, [this, text] { copy(text); });
            copyButtons_.append(copyButton);
            line->addWidget(copyButton);
            column->addWidget(new SRow(line, nullptr, clock_));
        }
    }
}

void HotkeyRoadSection::copy(const QString& line) {
    copyResult_->setText(status_.copyToClipboard(line) ? copiedText : copyFailedText);
    // The colour follows from the text just set, so copiedText and copyFailedText must stay
    // different, or a failure would show in the success colour.
    copyResult_->setColor(copyResult_->text() == copiedText ? VLColor::primary()
                                                            : VLColor::error());
    // Shown directly, since a copy does not run refresh(), which had hidden the label while its
    // text was empty.
    copyResult_->setVisible(true);
}

} // namespace velmora
