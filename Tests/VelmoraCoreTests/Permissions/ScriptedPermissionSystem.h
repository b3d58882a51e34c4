/*
 * Stands in for the operating system's permission calls: a test sets the public answer fields,
 * runs the code under test, then checks the counters and the opened anchors. Status queries share
 * the reads counter, while requests and prompts have counters of their own. The microphone request
 * alone stays pending, held in prompt_ until answerMicrophonePrompt finishes it.
 */
#pragma once

#include "VelmoraCore/Permissions/PermissionSystem.h"

#include <QFuture>
#include <QPromise>
#include <QString>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace velmora::test {

// The system's side, scripted by the test: answers, and what was asked.
class ScriptedPermissionSystem final : public PermissionSystem {
public:
    MicrophoneAuthorization microphone = MicrophoneAuthorization::notDetermined;
    bool accessibility = false;
    bool listenEvents = false;
    bool screenCapture = false;

    int reads = 0;
    int microphoneRequests = 0;
    int accessibilityPrompts = 0;
    int listenEventRequests = 0;
    int screenCaptureRequests = 0;
    std::vector<QString> openedAnchors;

    MicrophoneAuthorization microphoneAuthorization() override {
        ++reads;
        return microphone;
    }
    // Waits until the test answers the prompt.
    QCoro::Task<bool> requestMicrophoneAccess() override {
        ++microphoneRequests;
        // A finished promise takes no further result, so a new request gets a new one.
        prompt_.emplace();
        prompt_->start();
        const bool granted = co_await prompt_->future();
        co_return granted;
    }
    // Needs a request already under way, since prompt_ is empty until then. The state changes
    // before the promise finishes, so code resumed by the answer already reads authorized or
    // denied.
    void answerMicrophonePrompt(bool granted) {
        microphone =
            granted ? MicrophoneAuthorization::authorized : MicrophoneAuthorization::denied;
        prompt_->addResult(granted);
        prompt_->finish();
    }
    bool isAccessibilityTrusted() override {
        ++reads;
        return accessibility;
    }
    void promptForAccessibilityTrust() override { ++accessibilityPrompts; }
    bool isListenEventAccessGranted() override {
        ++reads;
        return listenEvents;
    }
    // Grants nothing by itself: the answer is whatever the test put in listenEvents beforehand.
    bool requestListenEventAccess() override {
        ++listenEventRequests;
        return listenEvents;
    }
    bool isScreenCaptureAccessGranted() override {
        ++reads;
        return screenCapture;
    }
    bool requestScreenCaptureAccess() override {
        ++screenCaptureRequests;
        return screenCapture;
    }
    bool openPrivacySettings(const QString& anchor) override {
        openedAnchors.push_back(anchor);
        return false;
    }

private:
    std::optional<QPromise<bool>> prompt_;
};

} // namespace velmora::test
