#pragma once

#include "TaskbarEntryState.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;

namespace velmora {

class LoginItemManager;
class SSection;
class SToggle;
class UserDefaultsStore;

// The start-up settings: launch at login, the tray icon, the taskbar entry,
// the main window at launch, the guided first dictation of onboarding, and
// "Start Onboarding", which clears the onboarding markers and then runs
// onboarding again. The tray switch only stores its setting; the shell
// applies it. Told the taskbar entry's state, the taskbar switch shows
// whether the windows have an entry now, is off limits while the shell
// keeps the entry anyway, and has the shell apply a change at once. The login item is read once,
// when the section is made, and written only when the user flips its switch.
class GeneralStartupSection : public QWidget {
    Q_OBJECT

public:
    struct Environment {
        // The application's settings; required.
        std::shared_ptr<UserDefaultsStore> defaults;
        // The login item and the clock must be handed in.
        LoginItemManager* loginItems = nullptr;
        ContinuousClock* clock = nullptr;
        TaskbarEntryState taskbarEntry = {};
    };

    GeneralStartupSection(std::function<void()> onStartOnboarding, Environment environment,
                          QWidget* parent = nullptr);

    static inline const QString trayIconDescription =
        QStringLiteral("Display a status icon in the tray for quick access");
    static inline const QString runOnboardingExplanation =
        QStringLiteral("Useful for development and reinstall-heavy testing. Reinstalling the app "
                       "does not clear its saved onboarding state.");

    SSection& section() const { return *section_; }
    QPushButton& startOnboardingButton() const { return *startOnboarding_; }

private:
    void buildSection();
    SToggle* addToggle(const char* objectName, const QString& label, const QString& description,
                       const QString& help, const QString& key, bool fallback);
    void startOnboarding();
    void defaultsChanged(const QString& key);
    void refreshTaskbarSwitch();
    void showEvent(QShowEvent* event) override;
    void updateFooter();

    const std::function<void()> onStartOnboarding_;
    const std::shared_ptr<UserDefaultsStore> defaults_;
    LoginItemManager& loginItems_;
    ContinuousClock& clock_;
    const TaskbarEntryState taskbarEntry_;
    // The login item as the section last knew it: read when the section was
    // made, then what the user chose.
    bool launchAtLogin_;
    SSection* section_ = nullptr;
    QList<SToggle*> storedToggles_;
    SToggle* taskbarSwitch_ = nullptr;
    QPushButton* startOnboarding_ = nullptr;
};

} // namespace velmora
