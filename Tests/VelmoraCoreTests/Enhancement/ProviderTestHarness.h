#pragma once

#include "Support/ManualClock.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCoreTests/Enhancement/LoopbackProviderServer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <memory>

namespace velmora::test {

// What every provider client test stands on: a loopback server, a real
// access manager, a manual clock for the timeouts and a settings store of
// its own. Members are declared so that the server outlives the clients.
struct ProviderTestHarness {
    LoopbackProviderServer server;
    QNetworkAccessManager network;
    dantrel::test::ManualClock clock;
    ProviderHTTPTransport transport{network, clock};
    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("settings.json")));

    // No transfer of the access manager is left, its replies deleted.
    bool allRepliesReleased() const { return network.findChildren<QNetworkReply*>().isEmpty(); }
};

} // namespace velmora::test
