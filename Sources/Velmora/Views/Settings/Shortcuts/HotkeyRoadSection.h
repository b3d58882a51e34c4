#pragma once

#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureMonitorCoordinator.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyRoadGuide.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyRoadStatus.h"
#include "VelmoraCore/Shortcuts/Presentation/ModifierArrivalCheck.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;

namespace velmora {

class SSection;
class VLLabel;

// The shortcuts page's section on how the global hotkey reaches the
// program: the road's title and what it allows; why it is in use, where it
// is not the session's own; where the user's desktop keeps the binding; on the portal the binding
// the desktop reports with "Change shortcut"; on the compositor road the lines for sway, Hyprland
// and GNOME with a Copy button each; the modifier-alone choices, disabled with the reason where the
// road cannot honour them (on the portal, until the "Press it now" check saw a modifier arrive);
// on KDE the note on its legacy X11 setting with that check;
// why Hold to talk cannot be used, where it cannot; how Escape cancels on the portal.
class HotkeyRoadSection : public QWidget {
    Q_OBJECT

public:
    // A modifier key offered alone: stored key code, modifier bit, the
    // display text stored with it.
    struct ModifierChoice {
        int keyCode;
        quint64 modifier;
        const char* storedDisplay;
        const char* objectName;
    };

    struct Operations {
        // The stored recording hotkey (key code, modifier flags).
        std::function<std::pair<qint64, qint64>()> storedHotkey;
        // Makes a modifier key alone the recording hotkey.
        std::function<void(const ModifierChoice&)> chooseModifier;
    };

    static inline const QString sectionTitle = QStringLiteral("How the hotkey reaches Dantrel");
    static inline const QString inUseText = QStringLiteral("In use");
    static inline const QString changeShortcutText = QStringLiteral("Change shortcut");
    static inline const QString pressItNowText = QStringLiteral("Press it now");
    static inline const QString copiedText = QStringLiteral("Copied to clipboard.");
    static inline const QString copyFailedText =
        QStringLiteral("The line could not be put on the clipboard.");
    static inline const QString noDesktopTriggerText =
        QStringLiteral("Not bound by the desktop yet");
    static inline const QString changeRefusedText =
        QStringLiteral("The desktop did not open its shortcut settings.");

    // `status` and `clock` outlive the section.
    // The "Press it now" check watches the keyboard through `monitors`.
    HotkeyRoadSection(HotkeyRoadStatus& status, Operations operations,
                      const ShortcutCaptureMonitorCoordinator::MonitorOperations& monitors,
                      ContinuousClock& clock, QWidget* parent = nullptr);
    ~HotkeyRoadSection() override;

    // Shows the road and the stored hotkey as they are now.
    void refresh();

    const HotkeyRoadGuide& guide() const { return guide_; }
    SSection& section() const { return *section_; }
    VLLabel& roadTitle() const { return *roadTitle_; }
    VLLabel& allows() const { return *allows_; }
    VLLabel& reasonNote() const { return *reasonNote_; }
    VLLabel& desktopNote() const { return *desktopNote_; }
    // Shown where nothing is known to run the compositor road's command.
    VLLabel& unboundNote() const { return *unboundNote_; }
    QWidget& desktopBindingRow() const { return *desktopBindingRow_; }
    VLLabel& desktopTrigger() const { return *desktopTrigger_; }
    QPushButton& changeShortcutButton() const { return *changeShortcutButton_; }
    VLLabel& changeShortcutResult() const { return *changeResult_; }
    QWidget& bindingsBox() const { return *bindingsBox_; }
    const QList<QPushButton*>& copyButtons() const { return copyButtons_; }
    VLLabel& copyResult() const { return *copyResult_; }
    const QList<QPushButton*>& modifierButtons() const { return modifierButtons_; }
    VLLabel& modifierAloneRefusal() const { return *modifierRefusal_; }
    QWidget& kdeBox() const { return *kdeBox_; }
    QPushButton& pressItNowButton() const { return *pressItNowButton_; }
    VLLabel& pressItNowResult() const { return *pressItNowResult_; }
    VLLabel& holdToTalkReason() const { return *holdReason_; }
    VLLabel& cancelNote() const { return *cancelNote_; }

private:
    void buildDesktopBinding();
    void buildModifierChoices();
    void buildKdeCheck();
    void rebuildBindings();
    void copy(const QString& line);

    HotkeyRoadStatus& status_;
    const Operations operations_;
    ContinuousClock& clock_;
    ModifierArrivalCheck arrivalCheck_;
    HotkeyRoadGuide guide_;

    SSection* section_ = nullptr;
    VLLabel* roadTitle_ = nullptr;
    VLLabel* allows_ = nullptr;
    VLLabel* reasonNote_ = nullptr;
    VLLabel* unboundNote_ = nullptr;
    VLLabel* desktopNote_ = nullptr;
    QWidget* desktopBindingRow_ = nullptr;
    VLLabel* desktopTrigger_ = nullptr;
    QPushButton* changeShortcutButton_ = nullptr;
    VLLabel* changeResult_ = nullptr;
    QWidget* bindingsBox_ = nullptr;
    QList<QPushButton*> copyButtons_;
    VLLabel* copyResult_ = nullptr;
    QWidget* modifierRow_ = nullptr;
    QList<QPushButton*> modifierButtons_;
    VLLabel* modifierRefusal_ = nullptr;
    QWidget* kdeBox_ = nullptr;
    QPushButton* pressItNowButton_ = nullptr;
    VLLabel* pressItNowResult_ = nullptr;
    VLLabel* holdReason_ = nullptr;
    VLLabel* cancelNote_ = nullptr;
};

} // namespace velmora
