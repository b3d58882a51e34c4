/*
 * Keeps the mode list, the active identifier and the application rules in memory and mirrors them
 * in the settings store as JSON and UUID text. Construction loads all three; later changes update
 * memory first, then emit the signal, and the storing operations write last. Rules and the active
 * choice hold identifiers rather than modes, so they are resolved through modeWithId at each use
 * and may name a mode that is no longer listed.
 */
#include "ModeManager.h"

#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionModeDecodingError.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Support/UUIDStringSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>

#include <algorithm>
#include <utility>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(modeManagerLog, "com.dantrel.ModeManager")

// The stored document under key, or none when nothing readable is stored;
// failures are logged with failureMessage ("... %1").
std::optional<QJsonDocument> storedDocument(const UserDefaultsStore& defaults,
                                            QLatin1StringView key, const char* failureMessage) {
    // A missing value is the normal state before the first save, so it is not logged.
    const std::optional<QByteArray> data = defaults.data(key);
    if (!data) {
        return std::nullopt;
    }
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError) {
        // Without noquote() the stream would put the message in quotation marks and escape special
        // characters.
        qCCritical(modeManagerLog).noquote()
            << QString::fromLatin1(failureMessage).arg(error.errorString());
        return std::nullopt;
    }
    return document;
}

} // namespace

ModeManager& ModeManager::shared() {
    return RootInstance<ModeManager>::installed("ModeManager");
}

// Voice is set as the active mode before loading, so it stays active when the store has no
// identifier or an unreadable one. The loaders emit no signals, as nothing can be connected to the
// object yet.
ModeManager::ModeManager(std::shared_ptr<UserDefaultsStore> defaults,
                         AppDistributionChannel channel, QObject* parent)
    : QObject(parent)
    , defaults_(std::move(defaults))
    , channel_(channel)
    , activeModeId_(BuiltInModes::voice().id) {
    loadModes();
    loadActiveModeId();
    loadAppModeMap();
}

ModeManager::~ModeManager() = default;

void ModeManager::setModes(QList<TranscriptionMode> modes) {
    modes_ = std::move(modes);
    Q_EMIT modesChanged();
}

// The signal goes out before the write, so a slot that reads the store directly would still find
// the old list.
void ModeManager::setModesAndStore(QList<TranscriptionMode> modes) {
    setModes(std::move(modes));
    saveModes();
}

void ModeManager::setActiveModeId(const QUuid& id) {
    activeModeId_ = id;
    Q_EMIT activeModeIdChanged();
}

// The fallback leaves activeModeId_ untouched, so if a mode with that identifier is added later,
// it becomes active without another choice.
TranscriptionMode ModeManager::activeMode() const {
    return modeWithId(activeModeId_).value_or(BuiltInModes::voice());
}

void ModeManager::setActiveMode(const TranscriptionMode& mode) {
    // The identifier is copied first because mode may refer to an element of modes_, as it does
    // when cycleMode calls. A slot that replaces the list during the signal could leave that
    // reference dangling before the write below.
    const QUuid id = mode.id;
    setActiveModeId(id);
    defaults_->setString(activeModeKey, UUIDStringSupport::canonicalString(id));
}

void ModeManager::cycleMode() {
    const auto active = std::find_if(modes_.cbegin(), modes_.cend(),
                                     [this](const auto& mode) { return mode.id == activeModeId_; });
    if (active == modes_.cend()) {
        return;
    }
    // The end check above makes std::next valid here. With eight modes and the eighth active, the
    // next position is the end, so the first is chosen; a list of one activates the same mode
    // again.
    const auto next = std::next(active) == modes_.cend() ? modes_.cbegin() : std::next(active);
    setActiveMode(*next);
}

// The identifier is not checked for duplicates; lookups would find the earlier entry. A mode
// flagged isBuiltIn is written out too, but skipped at the next load.
void ModeManager::addMode(const TranscriptionMode& mode) {
    modes_.append(mode);
    Q_EMIT modesChanged();
    saveModes();
}

// Takes a copy, so a caller may pass an element of the list itself. A mode that is not listed is
// ignored silently, which ModeSaveScheduler relies on when a mode is deleted before its delayed
// save runs.
void ModeManager::updateMode(TranscriptionMode mode) {
    const auto existing =
        std::find_if(modes_.begin(), modes_.end(),
                     [&mode](const auto& candidate) { return candidate.id == mode.id; });
    if (existing == modes_.end()) {
        return;
    }
    *existing = std::move(mode);
    Q_EMIT modesChanged();
    saveModes();
}

// The copy is needed because the identifier is still read after the removal, which would destroy a
// list element passed by reference.
void ModeManager::deleteMode(TranscriptionMode mode) {
    if (mode.isBuiltIn) {
        return;
    }
    modes_.removeIf([&mode](const auto& candidate) { return candidate.id == mode.id; });
    Q_EMIT modesChanged();
    // Slots of modesChanged run before this switch, while the active identifier still names the
    // removed mode; activeMode() already answers Voice for them.
    if (activeModeId_ == mode.id) {
        setActiveMode(BuiltInModes::voice());
    }
    saveModes();
}

void ModeManager::setMode(const std::optional<TranscriptionMode>& mode,
                          const QString& applicationIdentifier) {
    if (mode) {
        appModeMap_.insert(applicationIdentifier, mode->id);
    } else {
        appModeMap_.remove(applicationIdentifier);
    }
    Q_EMIT appModeMapChanged();
    saveAppModeMap();
    qCInfo(modeManagerLog, "Set mode %s for app %s",
           qUtf8Printable(mode ? mode->name : QStringLiteral("default")),
           qUtf8Printable(applicationIdentifier));
}

TranscriptionMode
ModeManager::modeForCurrentApp(const std::optional<QString>& frontmostApplicationIdentifier) const {
    if (perAppRulesApply() && frontmostApplicationIdentifier) {
        const auto rule = appModeMap_.constFind(*frontmostApplicationIdentifier);
        if (rule != appModeMap_.constEnd()) {
            // A rule can outlive its mode, so a failed lookup falls through to the active mode
            // instead of ending the search with nothing.
            if (std::optional<TranscriptionMode> mode = modeWithId(*rule)) {
                return *std::move(mode);
            }
        }
    }
    return activeMode();
}

QList<TranscriptionMode> ModeManager::builtInModes() const {
    // A copy, so removing Agent below leaves the shared static list whole for other callers.
    QList<TranscriptionMode> modes = BuiltInModes::allBuiltIn();
    if (!supportsAgentMode(channel_)) {
        const QUuid agentId = BuiltInModes::agent().id;
        modes.removeIf([&agentId](const auto& mode) { return mode.id == agentId; });
    }
    return modes;
}

// Each stored mode is read on its own, so one that cannot be read costs only
// itself and never the user's other modes.
void ModeManager::loadModes() {
    // The built-in modes go in before the store is read, so every early return below still leaves
    // a usable list.
    modes_ = builtInModes();
    const std::optional<QJsonDocument> document =
        storedDocument(*defaults_, modesKey, "Failed to decode saved modes: %1");
    if (!document) {
        return;
    }
    if (!document->isArray()) {
        qCCritical(modeManagerLog, "Failed to decode saved modes: %s",
                   "Expected an array of modes but found another JSON value instead.");
        return;
    }
    const QJsonArray stored = document->array();
    for (qsizetype index = 0; index < stored.size(); ++index) {
        try {
            TranscriptionMode mode = TranscriptionMode::fromJson(stored.at(index));
            // saveModes writes the built-in modes too, and they are already in the list, so
            // loading them again would duplicate them. With eight built-in and two custom modes
            // stored, only the two are appended.
            if (!mode.isBuiltIn) {
                modes_.append(std::move(mode));
            }
        } catch (const TranscriptionModeDecodingError& error) {
            qCCritical(modeManagerLog, "Failed to decode saved mode at index %lld: %s",
                       static_cast<long long>(index), qUtf8Printable(error.description()));
        }
    }
}

// The identifier is not checked against the list. One that names no listed mode is kept, and
// activeMode() then gives Voice.
void ModeManager::loadActiveModeId() {
    const std::optional<QString> stored = defaults_->string(activeModeKey);
    if (!stored) {
        return;
    }
    if (const std::optional<QUuid> id = UUIDStringSupport::uuidFromString(*stored)) {
        activeModeId_ = *id;
    }
}

void ModeManager::loadAppModeMap() {
    const std::optional<QJsonDocument> document =
        storedDocument(*defaults_, appModeMapKey, "Failed to decode app mode map: %1");
    if (!document) {
        return;
    }
    if (!document->isObject()) {
        qCCritical(modeManagerLog, "Failed to decode app mode map: %s",
                   "Expected an object of mode identifiers but found another JSON value instead.");
        return;
    }
    const QJsonObject stored = document->object();
    for (auto entry = stored.constBegin(); entry != stored.constEnd(); ++entry) {
        // An entry whose text gives no UUID is skipped without a log message, and the remaining
        // rules still load.
        if (const std::optional<QUuid> id = UUIDStringSupport::uuidFromString(entry->toString())) {
            appModeMap_.insert(entry.key(), *id);
        }
    }
}

void ModeManager::saveModes() const {
    QJsonArray stored;
    for (const TranscriptionMode& mode : modes_) {
        stored.append(mode.toJson());
    }
    defaults_->setData(modesKey, QJsonDocument(stored).toJson(QJsonDocument::Compact));
}

void ModeManager::saveAppModeMap() const {
    QJsonObject stored;
    for (auto entry = appModeMap_.constBegin(); entry != appModeMap_.constEnd(); ++entry) {
        stored.insert(entry.key(), UUIDStringSupport::canonicalString(entry.value()));
    }
    defaults_->setData(appModeMapKey, QJsonDocument(stored).toJson(QJsonDocument::Compact));
}

// The preference is read on each call, so switching it takes effect at once, while the channel is
// fixed at construction.
bool ModeManager::perAppRulesApply() const {
    return defaults_->boolean(AppPreferencesKeys::perAppModeEnabled) &&
           supportsPerAppRules(channel_);
}

// Returns a copy, so the result stays valid when the list changes afterwards.
std::optional<TranscriptionMode> ModeManager::modeWithId(const QUuid& id) const {
    const auto found = std::find_if(modes_.cbegin(), modes_.cend(),
                                    [&id](const auto& mode) { return mode.id == id; });
    if (found == modes_.cend()) {
        return std::nullopt;
    }
    return *found;
}

} // namespace velmora
