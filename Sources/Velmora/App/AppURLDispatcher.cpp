/*
 * Sorts incoming links by distribution channel, then scheme, then host, and passes each to the
 * operation it names. The host, not the scheme, picks the handler: "auth" goes to the sign-in
 * callback and other hosts to the automation parser, under either scheme. Automation links are
 * checked against the user's opt-in at the moment they are handled. The sign-in callback is a
 * coroutine that runs on after open() has returned, while the other operations are called
 * directly.
 */
#include "AppURLDispatcher.h"

#include "AppDelegateLog.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Support/ExceptionDescription.h"

#include <QCoreApplication>

namespace velmora {
namespace {

// The sign-in callback's host.
constexpr QLatin1StringView authCallbackHost{"auth"};

// Handler and link are taken by value, so they live in the coroutine's frame until the callback is
// over. This matters for a handler that is itself a coroutine lambda, whose captures live in the
// function object. Exceptions end here in a log line, as nobody waits for the result.
QCoro::Task<void> runAuthCallback(std::function<QCoro::Task<void>(QUrl)> handler, QUrl url) {
    try {
        QCoro::Task<void> callback = handler(std::move(url));
        co_await std::move(callback);
    } catch (...) {
        const QString description = describeException(std::current_exception());
        qCCritical(lcAppDelegate, "Auth callback rejected: %s", qUtf8Printable(description));
    }
}

} // namespace

const QString AppURLDispatcher::signInUnavailableDescription =
    QStringLiteral("Account sign-in is not available in this version.");

AppURLDispatcher::AppURLDispatcher(Operations operations,
                                   std::shared_ptr<UserDefaultsStore> defaults, ModeManager& modes,
                                   AppDistributionChannel channel)
    : operations_(std::move(operations))
    , defaults_(std::move(defaults))
    , modes_(modes)
    , channel_(channel) {}

bool AppURLDispatcher::isProductHost(const QString& host) {
    return host == authCallbackHost;
}

void AppURLDispatcher::open(const QList<QUrl>& urls) {
    // The channel decides for the whole batch, before any link is looked at, so sign-in callbacks
    // are dropped here too.
    if (!supports(channel_, AppDistributionCapability::urlAutomation)) {
        qCCritical(lcAppDelegate,
                   "Ignoring external URL automation because this distribution channel does not "
                   "support it");
        return;
    }
    // The channel question is settled above, so the parser is made for the direct channel whatever
    // channel_ holds.
    const URLSchemeHandler handler(AppDistributionChannel::direct);
    for (const QUrl& url : urls) {
        const QString scheme = url.scheme();
        if (scheme == URLSchemeHandler::scheme || scheme == URLSchemeHandler::productScheme) {
            if (!url.host().isEmpty() && isProductHost(url.host())) {
                handleDantrelURL(url, handler);
            } else {
                handleVelmoraURL(url, handler);
            }
        } else {
            // Only the scheme is logged, not the rest of the link. A link without one is shown as
            // "<nil>" so that the line does not end in nothing.
            const QByteArray shown =
                scheme.isEmpty() ? QByteArrayLiteral("<nil>") : scheme.toUtf8();
            qCCritical(lcAppDelegate, "Ignoring URL with unsupported scheme: %s",
                       shown.constData());
        }
    }
}

// The preferences are built anew at each call, so a changed opt-in counts from the next link on,
// without a restart.
bool AppURLDispatcher::externalControlEnabled() const {
    return AppPreferences(defaults_).externalURLRecordingEnabled();
}

void AppURLDispatcher::handleVelmoraURL(const QUrl& url, const URLSchemeHandler& handler) {
    const URLSchemeAction action = handler.parse(url);
    // Any program or page can open a link: everything that starts work or
    // changes what the next dictation does waits for the user's opt-in.
    const auto refuse = [](const char* action) {
        qCCritical(lcAppDelegate,
                   "Ignoring velmora://%s because external URL recording is disabled", action);
    };
    switch (action.kind()) {
    case URLSchemeAction::Kind::mode:
        if (!externalControlEnabled()) {
            refuse("mode");
            return;
        }
        selectMode(action.modeName());
        return;
    case URLSchemeAction::Kind::transcribeFile:
        if (!externalControlEnabled()) {
            refuse("transcribe");
            return;
        }
        operations_.transcribeFile(
            std::filesystem::path(action.fileURL().toLocalFile().toStdString()));
        return;
    case URLSchemeAction::Kind::record:
        if (!externalControlEnabled()) {
            refuse("record");
            return;
        }
        // The operation is a toggle, so calling it during a recording would stop it. The check
        // makes a second record link harmless to the recording in progress.
        if (!operations_.isActiveRecording()) {
            operations_.toggleRecording();
        }
        return;
    case URLSchemeAction::Kind::stop:
        // The opposite guard: when nothing is running, the toggle would start a dictation, which a
        // stop link must not do.
        if (operations_.isActiveRecording() || operations_.isProcessing()) {
            operations_.toggleRecording();
        }
        return;
    case URLSchemeAction::Kind::unknown:
        return;
    }
}

// Upper and lower case are ignored, so "email" selects a mode named "Email". The first match wins
// when names differ only in case, and a name without a match leaves the active mode as it is.
void AppURLDispatcher::selectMode(const QString& name) {
    const QString wanted = name.toLower();
    for (const TranscriptionMode& mode : modes_.modes()) {
        if (mode.name.toLower() == wanted) {
            modes_.setActiveMode(mode);
            return;
        }
    }
}

// open() sends only product hosts here, but the method is public, so it checks the host itself for
// direct callers.
void AppURLDispatcher::handleDantrelURL(const QUrl& url, const URLSchemeHandler&) {
    const QString host = url.host();
    if (host == authCallbackHost) {
        startAuthCallback(url);
        return;
    }
    qCCritical(lcAppDelegate, "Ignoring dantrel:// URL with unsupported host: %s",
               qUtf8Printable(host));
}

void AppURLDispatcher::startAuthCallback(const QUrl& url) {
    if (!operations_.handleAuthCallback) {
        qCCritical(lcAppDelegate, "Auth callback rejected: %s",
                   qUtf8Printable(signInUnavailableDescription));
        return;
    }
    // The task is tied to the application object and captures nothing of the dispatcher, so a
    // sign-in still in progress does not depend on the dispatcher staying alive. The empty
    // continuation is enough because runAuthCallback() has already logged a failure.
    QCoro::Task<void> task = runAuthCallback(operations_.handleAuthCallback, url);
    QCoro::connect(std::move(task), QCoreApplication::instance(), [] {});
}

} // namespace velmora
