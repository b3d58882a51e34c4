#pragma once

#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Preferences/ServiceInitialValues.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace velmora {

class UserDefaultsStore;

// Owns the modes of the running program: the built-in and custom modes, the
// active mode the user chose and the per-application rules that pick a mode
// by the frontmost application. Everything is loaded once, when the manager
// is built, and every change made through its operations is written back at
// once:
//   "velmora.modes"        data: a JSON array of every mode, in list order;
//   "velmora.activeModeId" the active mode's upper-case UUID text;
//   "velmora.appModeMap"   data: a JSON object of application identifier to
//                          upper-case mode UUID text.
// Built-in modes always come from BuiltInModes, whatever was stored for them.
// Modes are looked up by id, the first match in list order winning. No
// operation fails; trouble with the stored values is logged and the affected
// value starts empty. Main thread only.
class ModeManager final : public QObject {
    Q_OBJECT

public:
    static constexpr QLatin1StringView modesKey = ServiceInitialValues::ModeManager::modesKey;
    static constexpr QLatin1StringView activeModeKey =
        ServiceInitialValues::ModeManager::activeModeKey;
    static constexpr QLatin1StringView appModeMapKey =
        ServiceInitialValues::ModeManager::appModeMapKey;

    // The manager over the application's settings store and this build's
    // distribution channel, created on first use.
    static ModeManager& shared();

    // Loads the modes, the active mode and the rules from defaults. The Agent
    // mode is left out when channel does not offer agent mode, and the
    // per-application rules apply only when it offers them.
    explicit ModeManager(std::shared_ptr<UserDefaultsStore> defaults,
                         AppDistributionChannel channel = AppDistributionTarget::channel,
                         QObject* parent = nullptr);
    ~ModeManager() override;

    // The built-in modes first, then the custom modes in their stored order.
    const QList<TranscriptionMode>& modes() const { return modes_; }
    // Replaces the list (to reorder custom modes) without writing the store.
    void setModes(QList<TranscriptionMode> modes);
    // Replaces the list and stores it, so a new order survives a restart.
    void setModesAndStore(QList<TranscriptionMode> modes);

    QUuid activeModeId() const { return activeModeId_; }
    // Changes the identifier without writing the store; see setActiveMode.
    void setActiveModeId(const QUuid& id);
    // The first mode whose id is activeModeId(); Voice when there is none.
    TranscriptionMode activeMode() const;
    // Makes mode's id the active one and stores it; the mode need not be in
    // the list.
    void setActiveMode(const TranscriptionMode& mode);
    // Activates the mode after the active one, wrapping to the first. Does
    // nothing when the list is empty or holds no mode with the active id.
    void cycleMode();

    // Appends mode and stores the list.
    void addMode(const TranscriptionMode& mode);
    // Replaces the first mode with mode's id and stores the list; does
    // nothing when no mode has that id. A built-in mode changed this way is
    // back to its built-in form at the next start.
    void updateMode(TranscriptionMode mode);
    // Removes every mode with mode's id and stores the list; activates Voice
    // when the removed mode was active. Built-in modes cannot be deleted.
    // Rules naming the mode are kept and from then on give the active mode.
    void deleteMode(TranscriptionMode mode);

    // Application identifier (the desktop entry id or WM_CLASS, exactly as
    // reported) to mode id.
    const QMap<QString, QUuid>& appModeMap() const { return appModeMap_; }
    // Sets the rule of one application to mode, or clears it when mode is
    // none, and stores the rules.
    void setMode(const std::optional<TranscriptionMode>& mode,
                 const QString& applicationIdentifier);

    // The mode that applies now. When "perAppModeEnabled" is on and the
    // channel offers per-application rules, the frontmost application's
    // rule decides if it names a mode in the list; otherwise activeMode().
    TranscriptionMode
    modeForCurrentApp(const std::optional<QString>& frontmostApplicationIdentifier) const;

Q_SIGNALS:
    // Emitted whenever the value is assigned, also when it did not change.
    void modesChanged();
    void activeModeIdChanged();
    void appModeMapChanged();

private:
    QList<TranscriptionMode> builtInModes() const;
    void loadModes();
    void loadActiveModeId();
    void loadAppModeMap();
    void saveModes() const;
    void saveAppModeMap() const;
    bool perAppRulesApply() const;
    std::optional<TranscriptionMode> modeWithId(const QUuid& id) const;

    std::shared_ptr<UserDefaultsStore> defaults_;
    const AppDistributionChannel channel_;
    QList<TranscriptionMode> modes_;
    QUuid activeModeId_;
    QMap<QString, QUuid> appModeMap_;
};

} // namespace velmora
