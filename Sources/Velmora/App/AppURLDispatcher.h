#pragma once

#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/Automation/URLSchemeHandler.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>

namespace velmora {

class ModeManager;
class UserDefaultsStore;

// Routes every link the application is asked to open (velmora:// and
// dantrel://, from the desktop or another launch) to the operation it asks
// for: record, stop, switch the mode, transcribe a file, or the sign-in
// callback. Every refused link ends in one log line and changes nothing.
// Switching the mode, transcribing and recording need the user's opt-in
// (externalURLRecordingEnabled); stopping does not. Main thread only.
class AppURLDispatcher {
public:
    struct Operations {
        std::function<bool()> isActiveRecording;
        std::function<bool()> isProcessing;
        // Stops an active dictation, cancels processing, or starts one.
        std::function<void()> toggleRecording;
        // A manual import of a local file; refuses on its own when busy.
        std::function<void(const std::filesystem::path&)> transcribeFile;
        // The account's sign-in callback (AccountManager::handleAuthCallback);
        // when empty, every callback is rejected.
        std::function<QCoro::Task<void>(QUrl)> handleAuthCallback;
    };

    AppURLDispatcher(Operations operations, std::shared_ptr<UserDefaultsStore> defaults,
                     ModeManager& modes,
                     AppDistributionChannel channel = AppDistributionChannel::direct);

    // Handles the links in order, each on its own.
    void open(const QList<QUrl>& urls);
    void handleVelmoraURL(const QUrl& url, const URLSchemeHandler& handler);
    void handleDantrelURL(const QUrl& url, const URLSchemeHandler& handler);

    // The hosts the product scheme's own handler answers: the sign-in
    // callback's "auth".
    static bool isProductHost(const QString& host);
    // Why a callback is rejected while the build has no account sign-in.
    static const QString signInUnavailableDescription;

private:
    bool externalControlEnabled() const;
    void selectMode(const QString& name);
    void startAuthCallback(const QUrl& url);

    Operations operations_;
    std::shared_ptr<UserDefaultsStore> defaults_;
    ModeManager& modes_;
    AppDistributionChannel channel_;
};

} // namespace velmora
