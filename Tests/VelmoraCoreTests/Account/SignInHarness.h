#pragma once

#include "Support/ManualClock.h"
#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/Account/AccountManagerError.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCoreTests/Account/FakeMakerService.h"
#include "VelmoraCoreTests/Account/MemoryKeychain.h"
#include "VelmoraCoreTests/Account/ScriptedAppleController.h"
#include "VelmoraCoreTests/Account/TaskProbe.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <optional>

namespace velmora::test {

// An account manager signing in against the fake maker's service, with a
// keychain in memory, a manual clock, a scripted Apple sheet and a browser
// stand-in: it records the start address and, like a browser that follows
// the redirect into the URL dispatch, hands the callback to
// handleAuthCallback at the next turn of the event loop.
struct SignInHarness {
    FakeMakerService service;
    QNetworkAccessManager network;
    dantrel::test::ManualClock clock;
    ProviderHTTPTransport transport{network, clock};
    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("settings.json")));
    MemoryKeychain keychain;
    std::shared_ptr<ScriptedAppleController> apple = std::make_shared<ScriptedAppleController>();
    QString nonce = QStringLiteral("raw-nonce-0123456789abcdefghijklmnopqrstuvw");

    // The browser: whether it starts, whether its launcher fails after it
    // started (as xdg-open does when no browser is set up), and whether it
    // follows the redirect.
    bool browserStarts = true;
    bool launchFailsLater = false;
    bool followsRedirect = true;
    QList<QUrl> opened;
    // Each callback handed over: none when accepted, else what was thrown.
    QList<std::optional<QString>> callbackOutcomes;

    std::unique_ptr<AccountManager> manager = std::make_unique<AccountManager>(
        AccountKeychainStore(keychain.client()), AppPreferences(defaults), transport, clock,
        service.baseURL(),
        AccountManager::SignInEnvironment{
            .openBrowser =
                [this](const QUrl& url, std::function<void()> launchFailed) {
                    return openBrowser(url, std::move(launchFailed));
                },
            .appleAuthorizationController = apple,
            .appleNonceGenerator = [this] { return nonce; },
        });

    bool openBrowser(const QUrl& url, std::function<void()> launchFailed = {}) {
        opened.append(url);
        if (!browserStarts) {
            return false;
        }
        if (launchFailsLater) {
            QTimer::singleShot(0, manager.get(), std::move(launchFailed));
            return true;
        }
        if (followsRedirect) {
            QTimer::singleShot(0, manager.get(), [this, url] {
                if (const std::optional<QUrl> callback = FakeMakerService::redirectOf(url)) {
                    callbackOutcomes.append(deliver(*callback));
                }
            });
        }
        return true;
    }

    // Hands a callback over as the URL dispatch does.
    std::optional<QString> deliver(const QUrl& callback) {
        TaskProbe<void> probe(manager->handleAuthCallback(callback));
        probe.waitForEnd();
        try {
            probe.value();
            return std::nullopt;
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
    }

    bool sessionIsStored() const {
        for (const QString& service :
             {AccountKeychainStore::currentService, AccountKeychainStore::legacyService}) {
            for (const char* item : {"refreshToken", "account"}) {
                if (keychain.item(service, QString::fromLatin1(item))) {
                    return true;
                }
            }
        }
        return false;
    }

    std::optional<QByteArray> storedRefreshToken() const {
        return keychain.item(AccountKeychainStore::currentService, QStringLiteral("refreshToken"));
    }

    std::optional<QString> accessToken() {
        TaskProbe<std::optional<QString>> probe(manager->currentAccessToken());
        probe.waitForEnd();
        return probe.value();
    }
};

} // namespace velmora::test
