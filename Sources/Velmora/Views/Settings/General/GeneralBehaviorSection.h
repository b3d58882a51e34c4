#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace velmora {

class NotificationManager;
class RecordingDisplaySettingsSection;
class SSection;
class SToggle;
class UserDefaultsStore;

// Sounds, the completion notification and its transcript preview, the
// automatic mode per application, and under them the recording display
// settings, which this section hands its show-display setting. The preview
// switch shows only while notifications are on (its value is kept while
// hidden). Turning notifications on, and only a change to on, asks the
// notification service for permission.
class GeneralBehaviorSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 24;

    struct Environment {
        // The application's settings; required.
        std::shared_ptr<UserDefaultsStore> defaults;
        // The notification manager and the clock must be handed in.
        NotificationManager* notifications = nullptr;
        // The desktop's setting when absent.
        std::optional<bool> reduceMotion;
        ContinuousClock* clock = nullptr;
    };

    explicit GeneralBehaviorSection(Environment environment, QWidget* parent = nullptr);

    SSection& section() const { return *section_; }
    RecordingDisplaySettingsSection& recordingDisplay() const { return *recordingDisplay_; }

private:
    // The toggle's row, with the divider above it.
    QWidget* addToggle(const char* objectName, const QString& label, const QString& description,
                       const QString& key, bool fallback, bool divided = true);
    void defaultsChanged(const QString& key);
    bool notificationsEnabled() const;

    const std::shared_ptr<UserDefaultsStore> defaults_;
    NotificationManager& notifications_;
    ContinuousClock& clock_;
    SSection* section_ = nullptr;
    QList<SToggle*> toggles_;
    QWidget* previewRow_ = nullptr;
    RecordingDisplaySettingsSection* recordingDisplay_ = nullptr;
    // The notifications setting last seen, so only a real change acts.
    bool notificationsShown_;
};

} // namespace velmora
