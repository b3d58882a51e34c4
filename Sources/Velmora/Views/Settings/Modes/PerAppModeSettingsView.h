#pragma once

#include "RunningAppPickerView.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace velmora {

class ModeManager;
class SToggle;
class UserDefaultsStore;
class VLAnimatedVisibility;

// The settings section of the per-application rules: the switch
// "perAppModeEnabled" and, while it is on, one row per rule whose mode
// exists (the application's icon and name, a menu of every mode, a remove
// button) and "Add App", which opens the running-application picker. A new
// rule takes the mode that is active when it is chosen. Rules naming deleted
// modes stay in the mode manager, hidden here. Names and icons are looked up
// when the section comes on screen and when a rule is added, never while
// the rows are rebuilt.
class PerAppModeSettingsView : public QWidget {
    Q_OBJECT

public:
    // One shown rule.
    struct AppMapping {
        QString bundleId;
        QUuid modeId;

        bool operator==(const AppMapping&) const = default;
    };

    // Over the program's shared mode manager and settings.
    // pickerLoader: where the picker's applications come from; required.
    PerAppModeSettingsView(ModeManager& modeManager, std::shared_ptr<UserDefaultsStore> defaults,
                           RunningAppPickerView::Loader pickerLoader, ContinuousClock& clock,
                           QWidget* parent = nullptr);
    ~PerAppModeSettingsView() override;

    // The shown rules in display order.
    QList<AppMapping> appMappings() const;
    QString cachedName(const QString& bundleId) const;
    // Null when none is known.
    QIcon cachedIcon(const QString& bundleId) const;
    // The open picker; none while it is closed.
    RunningAppPickerView* appPicker() const { return appPicker_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct AppMeta {
        QString name;
        QIcon icon;
    };

    void buildSection();
    QWidget* buildRulesGroup();
    QWidget* buildRuleRow(const AppMapping& mapping);
    QWidget* buildEmptyState();
    void rebuildRules();
    void warmCache();
    void warmCacheEntries(const QStringList& bundleIds);
    void showAppPicker();
    void closeAppPicker();
    void addRule(const QString& bundleId);
    void removeRule(const QString& bundleId);
    void selectMode(const QString& bundleId, const QUuid& modeId);
    bool perAppMode() const;
    void followPerAppMode();

    ModeManager& modeManager_;
    const std::shared_ptr<UserDefaultsStore> defaults_;
    const RunningAppPickerView::Loader pickerLoader_;
    ContinuousClock& clock_;
    QHash<QString, AppMeta> appMetaCache_;
    SToggle* toggle_ = nullptr;
    QWidget* rulesGroup_ = nullptr;
    QVBoxLayout* rulesLayout_ = nullptr;
    VLAnimatedVisibility* rulesVisibility_ = nullptr;
    QPointer<RunningAppPickerView> appPicker_;
};

} // namespace velmora
