#pragma once

#include "VelmoraCore/Audio/AudioInputSourceDevice.h"
#include "VelmoraCore/Services/Permissions/PermissionSystem.h"

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <optional>

namespace velmora::test {

// An input device as the inventory reports one.
inline AudioInputSourceDevice inputDevice(quint32 id, const QString& name, qint64 channels = 1,
                                          bool isDefault = false, bool isVirtual = false) {
    return AudioInputSourceDevice{id,
                                  QStringLiteral("source.%1").arg(id),
                                  QStringLiteral("source.%1").arg(id),
                                  name,
                                  channels,
                                  isDefault,
                                  isVirtual};
}

// The widget named `name` inside `parent`; fails the test when missing.
template <typename Widget>
Widget* child(const QObject& parent, const QString& name) {
    auto* found = parent.findChild<Widget*>(name);
    if (found == nullptr) {
        ADD_FAILURE() << "no child named " << name.toStdString();
    }
    return found;
}

// A permission system whose answers the test sets; a microphone request
// waits until the test answers it.
class ScriptedPermissionSystem final : public PermissionSystem {
public:
    MicrophoneAuthorization microphone = MicrophoneAuthorization::notDetermined;
    bool screenCapture = false;
    int microphoneRequests = 0;
    int screenCaptureRequests = 0;
    QStringList openedAnchors;

    MicrophoneAuthorization microphoneAuthorization() override { return microphone; }
    QCoro::Task<bool> requestMicrophoneAccess() override {
        ++microphoneRequests;
        prompt_.emplace();
        prompt_->start();
        const bool granted = co_await prompt_->future();
        co_return granted;
    }
    void answerMicrophonePrompt(bool granted) {
        microphone =
            granted ? MicrophoneAuthorization::authorized : MicrophoneAuthorization::denied;
        prompt_->addResult(granted);
        prompt_->finish();
    }
    bool isAccessibilityTrusted() override { return true; }
    void promptForAccessibilityTrust() override {}
    bool isListenEventAccessGranted() override { return true; }
    bool requestListenEventAccess() override { return true; }
    bool isScreenCaptureAccessGranted() override { return screenCapture; }
    bool requestScreenCaptureAccess() override {
        ++screenCaptureRequests;
        return screenCapture;
    }
    bool openPrivacySettings(const QString& anchor) override {
        openedAnchors.append(anchor);
        return true;
    }

private:
    std::optional<QPromise<bool>> prompt_;
};

} // namespace velmora::test
