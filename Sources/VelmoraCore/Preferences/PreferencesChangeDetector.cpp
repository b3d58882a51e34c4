/*
 * Finds changed settings by comparing two snapshots of the watched keys' text forms. The
 * constructor takes the baseline, and each changedKeys call compares against it and then moves it
 * forward, so a change is reported by one call only.
 */
#include "PreferencesChangeDetector.h"

#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Preferences/UserDefaultsValueCodec.h"

namespace velmora {

// takeSnapshot reads keys_ and defaults_, so lastSnapshot_ must stay declared after both in the
// class.
PreferencesChangeDetector::PreferencesChangeDetector(
    QStringList keys, std::shared_ptr<const UserDefaultsStore> defaults)
    : keys_(std::move(keys)), defaults_(std::move(defaults)), lastSnapshot_(takeSnapshot()) {}

QStringList PreferencesChangeDetector::applicationWatchedKeys() {
    using Keys = AppPreferencesKeys;
    return {
        Keys::showMenuBarIcon,
        Keys::showDockIcon,
        Keys::showPillDuringRecording,
        Keys::recordingDisplayStyle,
        Keys::hotkeyKeyCode,
        Keys::hotkeyModifiers,
        Keys::commandModeKeyCode,
        Keys::commandModeModifiers,
        Keys::selectedBackend,
        Keys::transcriptionEnginePreference,
        Keys::watchFolderEnabled,
        Keys::watchFolderPath,
        Keys::hotkeyInteractionBehavior,
    };
}

PreferencesChangeDetector::Snapshot PreferencesChangeDetector::takeSnapshot() const {
    Snapshot snapshot;
    for (const QString& key : keys_) {
        const QVariant value = defaults_->object(key);
        snapshot.values.insert(key, value.isValid() ? UserDefaultsValueCodec::description(value)
                                                    : QString());
    }
    return snapshot;
}

QSet<QString> PreferencesChangeDetector::changedKeys() {
    // One snapshot serves both the comparison and the new baseline; a second read could absorb a
    // write made in between without reporting it.
    Snapshot current = takeSnapshot();
    QSet<QString> changed;
    for (const QString& key : keys_) {
        if (lastSnapshot_.values.value(key) != current.values.value(key)) {
            changed.insert(key);
        }
    }
    lastSnapshot_ = std::move(current);
    return changed;
}

} // namespace velmora
