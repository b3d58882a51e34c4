/*
 * Sends usage events as JSON over HTTP without making the caller wait for the answer. capture
 * drops the event when no project key is set and otherwise brings it to the thread this object
 * lives in; post builds the document there and hands it to the network manager. The reply is
 * looked at just for a debug line and then released, with no retry.
 */
#include "AnalyticsCaptureClient.h"

#include "VelmoraCore/AppProfile/DantrelEnvironment.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(analyticsLog, "com.dantrel.Analytics")

QUrl captureEndpoint(const QUrl& host) {
    QUrl endpoint = host;
    QString path = endpoint.path();
    // Exactly one slash must separate the host's path from the suffix: an empty path becomes
    // "/capture/", and both "/in" and "/in/" become "/in/capture/".
    if (!path.endsWith(u'/')) {
        path += u'/';
    }
    endpoint.setPath(path + QStringLiteral("capture/"));
    return endpoint;
}

} // namespace

AnalyticsCaptureClient& AnalyticsCaptureClient::shared() {
    return RootInstance<AnalyticsCaptureClient>::installed("AnalyticsCaptureClient");
}

AnalyticsCaptureClient::AnalyticsCaptureClient(QString projectKey, QUrl host,
                                               std::function<QString()> distinctId,
                                               QNetworkAccessManager* network, QObject* parent)
    : QObject(parent)
    , projectKey_(std::move(projectKey))
    , host_(std::move(host))
    , distinctId_(std::move(distinctId))
    , network_(network) {}

AnalyticsCaptureClient::~AnalyticsCaptureClient() = default;

void AnalyticsCaptureClient::capture(const QString& event, const Properties& properties) {
    if (!isConfigured()) {
        return;
    }
    // A QNetworkAccessManager may be used only from its own thread. The lambda holds copies of the
    // event and properties, since the caller's references may be gone when it runs, and that
    // thread needs a running event loop for it to run at all.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, event, properties] { post(event, properties); }, Qt::QueuedConnection);
        return;
    }
    post(event, properties);
}

QNetworkAccessManager& AnalyticsCaptureClient::network() {
    // Reached through post alone, so the manager is created on the client's thread. As a child it
    // is deleted with the client; one passed to the constructor is not.
    if (network_ == nullptr) {
        network_ = new QNetworkAccessManager(this);
    }
    return *network_;
}

void AnalyticsCaptureClient::post(const QString& event, const Properties& properties) {
    QJsonObject propertiesObject;
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        propertiesObject.insert(it.key(), it.value());
    }
    // The distinct id is asked for only now, on the client's thread, and is empty without a
    // function. The timestamp is likewise taken when the post is made, so a queued event carries a
    // slightly later time than its capture call.
    const QJsonObject body{
        {QStringLiteral("api_key"), projectKey_},
        {QStringLiteral("event"), event},
        {QStringLiteral("distinct_id"), distinctId_ ? distinctId_() : QString()},
        {QStringLiteral("properties"), propertiesObject},
        {QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
    };
    QNetworkRequest request(captureEndpoint(host_));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply =
        network().post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    connect(reply, &QNetworkReply::finished, reply, [reply, event] {
        if (reply->error() != QNetworkReply::NoError) {
            qCDebug(analyticsLog).noquote() << "Analytics: failed to send" << event;
        }
        // Deletion is deferred because the reply is still emitting its signal at this point.
        reply->deleteLater();
    });
}

} // namespace velmora
