/*
 * Turns Qt's reachability into a yes or no answer for one handler. Starting reports the present
 * state if it is known, then a signal connection carries later changes until it is cut by
 * cancel(), a new start() or destruction.
 */
#include "NetworkPathMonitor.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QNetworkInformation>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(lcNetworkPath, "com.dantrel.NetworkPathMonitor")

bool isSatisfied(QNetworkInformation::Reachability reachability) {
    // Local, Site and Unknown all give true; a change from Online to Local reports true again.
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

class SystemNetworkPathMonitor final : public NetworkPathMonitor {
public:
    ~SystemNetworkPathMonitor() override { cancel(); }

    void start(PathUpdateHandler handler) override {
        // Drops the earlier connection, so a second start() replaces the handler instead of
        // leaving two being called.
        cancel();
        if (!QNetworkInformation::loadBackendByFeatures(
                QNetworkInformation::Feature::Reachability)) {
            qCInfo(lcNetworkPath) << "No reachability back end; the network counts as available";
            return;
        }
        QNetworkInformation* const information = QNetworkInformation::instance();
        connection_ =
            QObject::connect(information, &QNetworkInformation::reachabilityChanged, information,
                             [handler](QNetworkInformation::Reachability reachability) {
                                 handler(isSatisfied(reachability));
                             });
        // An unknown state is not reported at the start, but a later change to Unknown reaches the
        // handler as true.
        if (information->reachability() != QNetworkInformation::Reachability::Unknown) {
            handler(isSatisfied(information->reachability()));
        }
    }

    void cancel() override { QObject::disconnect(connection_); }

private:
    QMetaObject::Connection connection_;
};

} // namespace

std::unique_ptr<NetworkPathMonitor> NetworkPathMonitor::system() {
    return std::make_unique<SystemNetworkPathMonitor>();
}

} // namespace velmora
