#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace velmora {

// A small product-analytics client: posts one JSON document per event to
// "<host>/capture/". Without a project key it does nothing at all: no
// network object is even created. Errors are dropped; neither the key nor
// the server's answer is ever logged. capture() may be called from any
// thread; the post is made on the client's thread.
class AnalyticsCaptureClient final : public QObject {
    Q_OBJECT

public:
    using Properties = QMap<QString, QString>;

    // The build's project key and ingestion address; the distinct id is the
    // settings' anonymous analytics id, created only when an event is sent.
    static AnalyticsCaptureClient& shared();

    // network: the access manager to post with (not owned; it must outlive
    // the client). When null the client makes its own on the first post.
    AnalyticsCaptureClient(QString projectKey, QUrl host, std::function<QString()> distinctId,
                           QNetworkAccessManager* network = nullptr, QObject* parent = nullptr);
    ~AnalyticsCaptureClient() override;

    bool isConfigured() const { return !projectKey_.isEmpty(); }

    void capture(const QString& event, const Properties& properties);

private:
    void post(const QString& event, const Properties& properties);
    QNetworkAccessManager& network();

    QString projectKey_;
    QUrl host_;
    std::function<QString()> distinctId_;
    QNetworkAccessManager* network_;
};

} // namespace velmora
