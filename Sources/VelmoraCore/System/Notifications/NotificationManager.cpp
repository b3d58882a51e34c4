/*
 * Composes the program's desktop notices and passes them to a notifier it owns. The send methods
 * first ask mayPost, which needs both the user's setting and a notifier, and do nothing when it
 * says no. Responses travel the other way: the notifier's signal reaches handleResponse, which
 * reacts only to the accessibility nudge and queues the opener supplied at construction.
 * Identifiers decide what replaces what: notices with a fixed one take over from their
 * predecessor, while those with a generated one stand alone.
 */
#include "NotificationManager.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/System/Notifications/NotificationAuthorizationEnvironment.h"
#include "VelmoraCore/System/Notifications/NotificationPreviewPolicy.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QUuid>

#include <stdexcept>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(notificationsLog, "com.dantrel.Notifications")

QString uniqueIdentifier(const QString& prefix) {
    // A fresh UUID for each call keeps one notice from replacing another.
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Ties the nudge's category to its one button. The identifiers must match those that
// opensAccessibilitySettings compares against, or a click would be ignored.
NotificationCategory accessibilityNudgeCategory() {
    return {NotificationManager::accessibilityNudgeIdentifier,
            {{NotificationManager::openAccessibilitySettingsActionIdentifier,
              QStringLiteral("Open Settings")}}};
}

} // namespace

NotificationManager& NotificationManager::shared() {
    return RootInstance<NotificationManager>::installed("NotificationManager");
}

NotificationManager::NotificationManager(std::shared_ptr<UserDefaultsStore> defaults,
                                         std::unique_ptr<DesktopNotifier> notifier,
                                         std::function<void()> openAccessibilitySettings,
                                         QObject* parent)
    : QObject(parent)
    , defaults_(std::move(defaults))
    , notifier_(std::move(notifier))
    , openAccessibilitySettings_(std::move(openAccessibilitySettings)) {
    // Checked before the notifier, so an empty opener throws even in a process that never posts.
    if (!openAccessibilitySettings_) {
        throw std::invalid_argument("NotificationManager needs the accessibility settings' opener");
    }
    if (!notifier_) {
        return;
    }
    // Registered before any notice can be sent, so that the nudge's category is known when it is
    // first used.
    notifier_->setNotificationCategories({accessibilityNudgeCategory()});
    connect(notifier_.get(), &DesktopNotifier::responseReceived, this,
            &NotificationManager::handleResponse);
}

NotificationManager::~NotificationManager() = default;

bool NotificationManager::notificationsEnabled() const {
    const QVariant value = defaults_->object(AppPreferencesKeys::notificationsEnabled);
    // On unless a stored bool says false: a missing value, or one of another type, leaves
    // notifications enabled.
    return value.typeId() != QMetaType::Bool || value.toBool();
}

bool NotificationManager::mayPost() const {
    return notificationsEnabled() && notifier_ != nullptr;
}

void NotificationManager::requestPermission() {
    // Tests only for the notifier, not the user's setting, so the service is asked even while
    // notices are switched off.
    if (!notifier_) {
        qCInfo(notificationsLog) << "Skipping notification permission request because the "
                                    "process is not running from an app bundle";
        return;
    }
    notifier_->requestAuthorization([](bool granted, const std::optional<QString>& error) {
        if (error) {
            qCCritical(notificationsLog).noquote() << "Notification permission error:" << *error;
        } else if (granted) {
            qCInfo(notificationsLog) << "Notification permission granted";
        }
    });
}

std::optional<QString> NotificationManager::sendTranscriptionComplete(
    const QString& preview, const std::optional<QString>& deliveryNote,
    const std::optional<QString>& replacing, const std::optional<QString>& interruptionNote) {
    if (!mayPost()) {
        return std::nullopt;
    }
    const bool previewsEnabled = AppPreferences(defaults_).notificationPreviewEnabled();
    // The policy decides what the body says from the preview setting and the length limit; the
    // notes added below are not subject to that limit.
    QString body = NotificationPreviewPolicy::transcriptionBody(
        preview, previewsEnabled, NotificationPreviewPolicy::completionPreviewLimit);
    if (deliveryNote) {
        body = *deliveryNote + u'\n' + body;
    }
    // Prepended last so that it comes first. With the body \"Hi\", the delivery note \"Copied\"
    // and the interruption note \"Cut short\", the notice reads \"Cut short\", \"Copied\", \"Hi\"
    // on three lines.
    if (interruptionNote) {
        body = *interruptionNote + u'\n' + body;
    }
    // Reusing the identifier passed in replacing is what makes this notice take the earlier one's
    // place; otherwise a new one is generated.
    NotificationRequest request{
        replacing.value_or(uniqueIdentifier(QStringLiteral("transcription-"))),
        interruptionNote ? AppBranding::displayName : QStringLiteral("Transcription Complete"),
        body,
        std::nullopt,
        // The program plays its own completion sound.
        false,
    };
    notifier_->add(request, [](const std::optional<QString>& error) {
        if (error) {
            qCCritical(notificationsLog).noquote() << "Failed to deliver notification:" << *error;
        }
    });
    // Returned without waiting for the delivery callback, so an identifier means the notice was
    // handed over, not that it was shown. Callers can pass it back as replacing.
    return request.identifier;
}

void NotificationManager::sendError(const QString& message) {
    if (!mayPost()) {
        return;
    }
    notifier_->add({uniqueIdentifier(QStringLiteral("error-")), AppBranding::displayName, message,
                    std::nullopt, true});
}

void NotificationManager::sendAccessibilityInsertNudge() {
    if (!mayPost()) {
        return;
    }
    // The same text serves as identifier and category: the first makes a new nudge replace the
    // old, the second brings the button and lets handleResponse recognize the click.
    notifier_->add({accessibilityNudgeIdentifier,
                    AppBranding::displayName + QStringLiteral(" copied your text"),
                    QStringLiteral("Turn on paste access so ") + AppBranding::displayName +
                        QStringLiteral(" can insert text right where you're typing."),
                    QString(accessibilityNudgeIdentifier), true});
}

void NotificationManager::sendStillRunningWithoutTray(bool hotkeyReaches) {
    if (!mayPost()) {
        return;
    }
    const QString noTray = QStringLiteral("No system tray is there to show its icon. ");
    const QString body =
        hotkeyReaches ? noTray + QStringLiteral("The hotkey still works, and starting ") +
                            AppBranding::displayName + QStringLiteral(" again opens its window.")
                      : noTray + QStringLiteral("Starting ") + AppBranding::displayName +
                            QStringLiteral(" again opens its window.");
    // The fixed identifier lets a repeat replace the earlier notice instead of adding another.
    notifier_->add({QStringLiteral("still-running-without-tray"),
                    AppBranding::displayName + QStringLiteral(" is still running"), body,
                    std::nullopt, true});
}

QString NotificationManager::desktopWillAskToTypeMessage(DesktopKind desktop) {
    const QString asks = QStringLiteral("To paste your dictation, the desktop will ask to let ") +
                         AppBranding::displayName + QStringLiteral(" type into other apps");
    // Only GNOME gets the extra instructions; the other desktops get the plain sentence closed
    // with a full stop.
    if (desktop == DesktopKind::gnome) {
        return asks + QStringLiteral(": switch on Allow remote interaction, then Share.");
    }
    return asks + u'.';
}

void NotificationManager::sendDesktopWillAskToType(DesktopKind desktop) {
    if (!mayPost()) {
        return;
    }
    notifier_->add({QStringLiteral("desktop-will-ask-to-type"), AppBranding::displayName,
                    desktopWillAskToTypeMessage(desktop), std::nullopt, false});
}

// Both parts must match: a click on a completion or error notice also carries the default action,
// but not this category.
bool NotificationManager::opensAccessibilitySettings(const NotificationResponse& response) {
    return response.categoryIdentifier == QString(accessibilityNudgeIdentifier) &&
           (response.actionIdentifier == openAccessibilitySettingsActionIdentifier ||
            response.actionIdentifier == NotificationResponse::defaultActionIdentifier);
}

void NotificationManager::handleResponse(const NotificationResponse& response) {
    if (!opensAccessibilitySettings(response)) {
        return;
    }
    // Queued so that the opener runs from the event loop, after the notifier's signal has
    // returned. With this as context, the call is dropped if the manager is destroyed first, and
    // the lambda holds its own copy of the opener.
    QMetaObject::invokeMethod(
        this, [open = openAccessibilitySettings_] { open(); }, Qt::QueuedConnection);
}

} // namespace velmora
