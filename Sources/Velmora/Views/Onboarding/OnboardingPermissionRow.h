#pragma once

#include "VelmoraCore/Permissions/PermissionStatus.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace velmora {

// One permission on onboarding's permissions step: a card with the
// permission's symbol, its title (with a badge until granted), an
// explanation, a hint while not granted, and at the trailing edge what the
// status allows: "Allowed", a prominent grant button, an "Open Settings"
// button or "Restricted". When something other than a permission stands in
// the way (the caller's restriction note), the note takes the hint's place
// and the restricted status shows no word of its own. A permission with
// nothing to ask and no settings page shows, while it is not granted, the
// caller's note for that in the hint's place, with neither badge nor button.
class OnboardingPermissionRow : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString icon;
        QColor iconColor;
        QString title;
        QString subtitle;
        std::optional<QString> badge;
        std::optional<QString> deniedHint;
        QString grantLabel;
        std::function<void()> onGrant;
        std::function<void()> onOpenSettings;
    };

    static inline const QString allowedText = QStringLiteral("Allowed");
    static inline const QString openSettingsText = QStringLiteral("Open Settings");
    static inline const QString restrictedText = QStringLiteral("Restricted");

    OnboardingPermissionRow(Content content, PermissionStatus status, QWidget* parent = nullptr);

    PermissionStatus status() const { return status_; }
    void setStatus(PermissionStatus status);
    // What the restricted status says instead of "Restricted"; none puts the
    // word back.
    void setRestrictionNote(std::optional<QString> note);
    // What every status but granted says where there is nothing to ask and
    // no settings page to open; none puts the badge and buttons back.
    void setUnavailableNote(std::optional<QString> note);

private:
    bool isUnavailable() const;
    void render();
    std::optional<QString> hintText() const;
    QWidget* makeAccessory();

    const Content content_;
    PermissionStatus status_;
    std::optional<QString> restrictionNote_;
    std::optional<QString> unavailableNote_;
    QHBoxLayout* titleLine_ = nullptr;
    QVBoxLayout* texts_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    QWidget* badge_ = nullptr;
    QWidget* hint_ = nullptr;
    QWidget* accessory_ = nullptr;
};

} // namespace velmora
