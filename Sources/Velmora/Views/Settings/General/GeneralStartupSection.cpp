/*
 * Builds the startup settings: launch at login, the tray and taskbar icons, the main window on
 * launch, the onboarding check and a button that runs onboarding again. Launch at login goes to
 * the login item manager, while the other switches are bound to stored preferences, except that
 * the taskbar switch can follow the live taskbar through taskbarEntry_. Changes in the store come
 * back through defaultsChanged, which refreshes the matching switches. A tray or taskbar change
 * also rewrites the footer and rereads the taskbar once the event loop runs again.
 */
#include "GeneralStartupSection.h"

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
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/AppProfile/AppEntryPointPolicy.h"
#include "VelmoraCore/Onboarding/OnboardingSetup.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/AppPreferencesDefaults.h"
#include "VelmoraCore/Settings/General/GeneralStartupPresentationSupport.h"
#include "VelmoraCore/System/LoginItemManager.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace velmora {

namespace {

using Keys = AppPreferencesKeys;
using Defaults = AppPreferencesDefaults;

} // namespace

// The login item state is read once here and kept in launchAtLogin_, so loginItems_ must be
// initialised before it. The button's connection has to follow buildSection, which creates the
// button.
GeneralStartupSection::GeneralStartupSection(std::function<void()> onStartOnboarding,
                                             Environment environment, QWidget* parent)
    : QWidget(parent)
    , onStartOnboarding_(std::move(onStartOnboarding))
    , defaults_(requiredService(std::move(environment.defaults), "defaults"))
    , loginItems_(requiredService(environment.loginItems, "loginItems"))
    , clock_(requiredService(environment.clock, "clock"))
    , taskbarEntry_(std::move(environment.taskbarEntry))
    , launchAtLogin_(loginItems_.isEnabled()) {
    setObjectName(QStringLiteral("generalStartupSection"));
    buildSection();
    connect(defaults_.get(), &UserDefaultsStore::valueChanged, this,
            &GeneralStartupSection::defaultsChanged);
    connect(startOnboarding_, &QPushButton::clicked, this, &GeneralStartupSection::startOnboarding);
}

void GeneralStartupSection::buildSection() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    section_ = new SSection(clock_, QStringLiteral("Startup"), QString(), this);
    column->addWidget(section_);

    const QString& name = AppBranding::displayName;
    // Login items are not a stored preference, so this switch is made without addToggle: it has no
    // preference key and defaultsChanged does not refresh it. Its binding reads the cached
    // launchAtLogin_, and a choice updates that copy before it is passed to the manager.
    auto* launch = new SToggle(QStringLiteral("Launch at login"),
                               QStringLiteral("Start ") + name +
                                   QStringLiteral(" automatically when your computer boots up"),
                               SettingsBinding<bool>{[this] { return launchAtLogin_; },
                                                     [this](const bool& on) {
                                                         launchAtLogin_ = on;
                                                         loginItems_.setEnabled(on);
                                                     }});
    launch->setObjectName(QStringLiteral("launchAtLoginToggle"));
    launch->setToolTip(QStringLiteral("Start ") + name +
                       QStringLiteral(" automatically when you log in"));
    section_->addWidget(new SRow(launch, nullptr, clock_));

    addToggle("showMenuBarIconToggle", QStringLiteral("Show tray icon"), trayIconDescription,
              QStringLiteral("Display the ") + name + QStringLiteral(" icon in the tray"),
              Keys::showMenuBarIcon, Defaults::showMenuBarIcon);
    // Kept in a member because refreshTaskbarSwitch also changes whether it can be used, beyond
    // the refresh by key that the other stored switches get.
    taskbarSwitch_ =
        addToggle("showDockIconToggle", QStringLiteral("Show taskbar icon"),
                  QStringLiteral("Show ") + name +
                      QStringLiteral(" in the taskbar alongside other running apps"),
                  QStringLiteral("Show ") + name + QStringLiteral(" in the taskbar when running"),
                  Keys::showDockIcon, Defaults::showDockIcon);
    addToggle("openMainWindowOnLaunchToggle", QStringLiteral("Open main window on launch"),
              QStringLiteral("Automatically show this window when ") + name +
                  QStringLiteral(" starts"),
              QStringLiteral("Automatically show the main window when ") + name +
                  QStringLiteral(" starts"),
              Keys::openMainWindowOnLaunch, Defaults::openMainWindowOnLaunch);
    addToggle("guidedOnboardingVerificationToggle",
              QStringLiteral("Verify first dictation during onboarding"),
              QStringLiteral("New setups must complete one real dictation before ") + name +
                  QStringLiteral(" marks setup as ready"),
              QStringLiteral("Turn this off if you want onboarding to finish without a guided "
                             "live dictation check"),
              Keys::guidedOnboardingVerificationEnabled,
              Defaults::guidedOnboardingVerificationEnabled);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(VLSpacing::xxSmall);
    auto* title = new VLLabel(QStringLiteral("Run onboarding again"),
                              VLFont::font(VLTypeSize::headline), VLColor::textPrimary());
    auto* explanation = new VLLabel(runOnboardingExplanation, VLFont::font(VLTypeSize::caption),
                                    VLColor::textTertiary());
    explanation->setObjectName(QStringLiteral("runOnboardingExplanation"));
    explanation->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(explanation);
    startOnboarding_ = new QPushButton(QStringLiteral("Start Onboarding"));
    startOnboarding_->setObjectName(QStringLiteral("startOnboardingButton"));
    startOnboarding_->setFont(VLFont::font(VLTypeSize::caption));
    // In a dialog, an auto-default button can be pressed by Enter from another field; this keeps
    // onboarding from being started that way.
    startOnboarding_->setAutoDefault(false);
    VLStyleSheet::applyBorderedButton(*startOnboarding_, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*startOnboarding_);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(VLSpacing::medium);
    // The stretch of 1 gives the texts the spare width, so the explanation wraps there while the
    // button keeps its own size.
    line->addLayout(texts, 1);
    line->addWidget(startOnboarding_, 0, Qt::AlignVCenter);
    section_->addWidget(new SDivider);
    section_->addWidget(new SRow(line, nullptr, clock_));
    // The section was created with an empty footer, so the first text is set here, once section_
    // exists.
    updateFooter();
}

SToggle* GeneralStartupSection::addToggle(const char* objectName, const QString& label,
                                          const QString& description, const QString& help,
                                          const QString& key, bool fallback) {
    SettingsBinding<bool> binding = PreferenceBinding::boolean(defaults_, key, fallback);
    // The live taskbar replaces the stored preference only when both functions are given. With
    // just one of them, or neither, the switch stays bound to the store like the others.
    if (key == Keys::showDockIcon && taskbarEntry_.isShown && taskbarEntry_.choose) {
        // The taskbar as it is, and a choice the shell applies at once.
        binding = SettingsBinding<bool>{[isShown = taskbarEntry_.isShown] { return isShown(); },
                                        [this](const bool& on) {
                                            // The switch is read back after the choice because the
                                            // taskbar decides what it shows: if isShown() still
                                            // answers true after a choice of off, the switch
                                            // returns to on.
                                            taskbarEntry_.choose(on);
                                            refreshTaskbarSwitch();
                                        }};
    }
    auto* toggle = new SToggle(label, description, std::move(binding));
    toggle->setObjectName(QString::fromLatin1(objectName));
    toggle->setToolTip(help);
    // This property is what defaultsChanged compares with the changed key; without it the switch
    // would miss changes made elsewhere.
    toggle->setProperty("preferenceKey", key);
    storedToggles_.append(toggle);
    section_->addWidget(new SDivider);
    section_->addWidget(new SRow(toggle, nullptr, clock_));
    return toggle;
}

void GeneralStartupSection::startOnboarding() {
    // The markers go first, so leaving onboarding half-way leaves the
    // application not onboarded.
    OnboardingSetup::reset(*defaults_);
    // The callback may be empty; the onboarding markers are then still reset, but nothing is
    // opened.
    if (onStartOnboarding_) {
        onStartOnboarding_();
    }
}

void GeneralStartupSection::defaultsChanged(const QString& key) {
    for (SToggle* toggle : std::as_const(storedToggles_)) {
        if (toggle->property("preferenceKey").toString() == key) {
            toggle->refresh();
        }
    }
    // The footer depends only on stored values and can be rewritten at once. The taskbar is read
    // later: a zero timer fires after the present signal's direct listeners have returned. The
    // timer is tied to this, so it does nothing once the section is gone.
    if (key == Keys::showMenuBarIcon || key == Keys::showDockIcon) {
        updateFooter();
        // After the shell has applied the change.
        QTimer::singleShot(0, this, &GeneralStartupSection::refreshTaskbarSwitch);
    }
}

void GeneralStartupSection::refreshTaskbarSwitch() {
    // The member is still null while addToggle builds the switch, because it is assigned only
    // after that call returns.
    if (taskbarSwitch_ == nullptr) {
        return;
    }
    taskbarSwitch_->refresh();
    // When isKept is set and answers true, the box is disabled but still shows the current state.
    // When isKept is not set, the inner test is false and the box stays enabled.
    taskbarSwitch_->checkBox().setEnabled(!(taskbarEntry_.isKept && taskbarEntry_.isKept()));
}

void GeneralStartupSection::showEvent(QShowEvent* event) {
    // Read again at each show, since the taskbar's state can differ from when the section was last
    // seen without a preference having changed.
    refreshTaskbarSwitch();
    QWidget::showEvent(event);
}

// The preferences are wrapped afresh on each call, so the policy and the footer made from it
// follow the values stored now.
void GeneralStartupSection::updateFooter() {
    const AppPreferences preferences(defaults_);
    const QString text = GeneralStartupPresentationSupport::footer(
        AppEntryPointPolicy::fromPreferences(preferences));
    section_->footerLabel()->setText(text);
}

} // namespace velmora
