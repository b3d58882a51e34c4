#pragma once

#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "VelmoraCore/Meetings/Summaries/MeetingLanguageModelClient.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/AIProvider.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCore/Providers/ProviderEndpoints.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCoreTests/Enhancement/LoopbackProviderServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace velmora::test {

// What the meeting language-model tests stand on: the application's
// preferences file in a temporary configuration folder (where the consent and
// the local server's address are stored), a loopback server answering as the
// providers do, a real access manager and a manual clock for the timeouts.
// The server is declared first so that it outlives the clients.
struct MeetingProviderFixture {
    LoopbackProviderServer server;
    QTemporaryDir configHome;
    dantrel::test::ScopedEnvironmentVariable configHomeVariable{"XDG_CONFIG_HOME",
                                                                configHome.path().toUtf8()};
    QNetworkAccessManager network;
    dantrel::test::ManualClock clock;
    ProviderHTTPTransport transport{network, clock};
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(UserDefaultsStore::standardFilePath());
    CloudProviderConsent consent{AppPreferences(defaults)};

    MeetingProviderFixture() {
        defaults->setString(AppPreferencesKeys::ollamaBaseURL, server.origin());
    }

    // A client whose cloud providers all live at origin.
    std::shared_ptr<const MeetingLanguageModelClient> client(const QString& origin) {
        return std::make_shared<const MeetingLanguageModelClient>(transport, defaults,
                                                                  ProviderEndpoints::allAt(origin));
    }
    std::shared_ptr<const MeetingLanguageModelClient> client() { return client(server.origin()); }

    void acknowledge(AIProvider provider, qint64 version = CloudProviderConsent::currentVersion) {
        consent.acknowledge(provider, CloudProviderConsent::ContentType::aiText, version);
    }

    // Where the provider's requests go on the loopback server.
    static std::string pathOf(AIProvider provider) {
        switch (provider) {
        case AIProvider::anthropic:
            return "/v1/messages";
        case AIProvider::groq:
            return "/openai/v1/chat/completions";
        default:
            return "/v1/chat/completions";
        }
    }

    // The provider's success answer carrying content as the model's text.
    static std::string answerCarrying(AIProvider provider, const QString& content) {
        const QJsonObject body =
            provider == AIProvider::anthropic
                ? QJsonObject{{"content",
                               QJsonArray{QJsonObject{{"type", "text"}, {"text", content}}}}}
                : QJsonObject{{"choices", QJsonArray{QJsonObject{
                                              {"message", QJsonObject{{"role", "assistant"},
                                                                      {"content", content}}}}}}};
        return QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
    }

    // Scripts the provider's next answer to carry content.
    void answer(AIProvider provider, const QString& content) {
        server.script("POST", pathOf(provider),
                      {LoopbackProviderServer::json(answerCarrying(provider, content))});
    }

    static QJsonObject bodyOf(const LoopbackProviderServer::ReceivedRequest& request) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
    }
};

// Every message logged while capture ran, in one text, to look for what must
// never be logged.
inline QString allLogged(const dantrel::test::LogCapture& capture) {
    QString text;
    for (const auto& message : capture.messages()) {
        text += message.second + u'\n';
    }
    return text;
}

} // namespace velmora::test
