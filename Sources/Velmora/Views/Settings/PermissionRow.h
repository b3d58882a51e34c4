#pragma once

#include "VelmoraCore/Permissions/PermissionStatus.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QPushButton;

namespace velmora {

class VLLabel;

// One system permission: its name and explanation at the leading edge and,
// at the trailing edge, what its status allows: a "Granted" mark, a
// "Grant" button that asks for the permission, an "Open Settings" button
// that opens the system's settings, or a "Restricted" note (or the reason
// the caller gives, when no permission is what stands in the way). A
// permission with nothing to ask and no settings page shows, while it is
// not granted, the note the caller gives for that instead of either button.
// The buttons run the caller's actions once per press and never otherwise.
class PermissionRow : public QWidget {
    Q_OBJECT

public:
    static inline const QString grantedText = QStringLiteral("Granted");
    static inline const QString grantText = QStringLiteral("Grant");
    static inline const QString openSettingsText = QStringLiteral("Open Settings");
    static inline const QString restrictedText = QStringLiteral("Restricted");
    // The width a restriction note wraps within.
    static constexpr int restrictionNoteMinimumWidth = 180;
    static constexpr int restrictionNoteMaximumWidth = 260;
    static inline const QString grantHelp = QStringLiteral("Request this permission from Linux");
    static inline const QString openSettingsHelp =
        QStringLiteral("Open system settings to grant this permission");

    PermissionRow(const QString& title, const QString& description, PermissionStatus status,
                  std::function<void()> onRequest, std::function<void()> onOpenSettings,
                  QWidget* parent = nullptr);

    PermissionStatus status() const { return status_; }
    // Shows the element of another status in place of the current one.
    void setStatus(PermissionStatus status);
    // What the restricted status says instead of "Restricted"; none puts the
    // word back.
    void setRestrictionNote(std::optional<QString> note);
    // What every status but granted says where there is nothing to ask and
    // no settings page to open; none puts the buttons back.
    void setUnavailableNote(std::optional<QString> note);

    VLLabel& titleLabel() const { return *title_; }
    VLLabel& descriptionLabel() const { return *description_; }
    // The element shown for the current status (objectName "permissionGranted",
    // "permissionGrantButton", "permissionOpenSettingsButton",
    // "permissionRestricted" or "permissionUnavailable").
    QWidget& statusElement() const { return *statusElement_; }

private:
    QWidget* makeStatusElement();
    void replaceStatusElement();
    QWidget* makeNote(const QString& text, bool sentence, const char* objectName);
    QPushButton* makeButton(const QString& text, const QString& help, bool prominent,
                            const std::function<void()>& action);

    PermissionStatus status_;
    std::optional<QString> restrictionNote_;
    std::optional<QString> unavailableNote_;
    const std::function<void()> onRequest_;
    const std::function<void()> onOpenSettings_;
    QHBoxLayout* row_;
    VLLabel* title_;
    VLLabel* description_;
    QWidget* statusElement_ = nullptr;
};

} // namespace velmora
