/*
 * Wires a real panel and model manager to a scripted loopback server and gives tests the means to
 * steer and inspect them. Scripted answers reach the manager through its HTTP checks and pulls,
 * and the panel displays the manager's state. Tests then read that state back through child(),
 * shown() and rows(). The manager belongs to the fixture and not to the panel, so showPanel() can
 * be called again to put a new panel over the same state.
 */
#pragma once

#include "Design/ComponentTestSupport.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Views/Settings/Providers/OllamaInstalledModelRow.h"
#include "Velmora/Views/Settings/Providers/OllamaModelsView.h"
#include "Velmora/Views/Settings/Providers/OllamaPopularModelRow.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Providers/LocalModelServer/OllamaModelManager.h"
#include "VelmoraCoreTests/Enhancement/ProviderTestHarness.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmora::test {

// The local model panel over its own manager, which talks to a loopback
// server speaking the local server's API; the panel's address setting
// points at that server in a settings file of the test's own. Animations
// run on a manual clock, so a test lets them finish by moving it.
class OllamaPanelTest : public testing::Test {
protected:
    using Server = LoopbackProviderServer;

    // The size of the model the server lists, "1.9 GB".
    static constexpr qint64 modelSize = 2'019'393'189LL;
    // The limit given to each event loop wait. It is real time and has nothing to do with the
    // manual animation clock.
    static constexpr std::chrono::seconds patience{30};

    // Members are built before this body runs, so the server already has its origin, and the
    // manager exists before the address is stored. That works because a check uses the address
    // stored at that moment.
    OllamaPanelTest() { setAddress(harness_.server.origin()); }

    void setAddress(const QString& address) {
        harness_.defaults->setString(AppPreferencesKeys::ollamaBaseURL, address);
    }

    QString storedAddress() const {
        // An absent setting and an empty one both read as an empty string.
        return harness_.defaults->string(AppPreferencesKeys::ollamaBaseURL).value_or(QString());
    }

    static std::string listingBody(const std::vector<std::pair<QString, qint64>>& models) {
        QJsonArray entries;
        for (const auto& [name, size] : models) {
            entries.append(QJsonObject{{"name", name},
                                       {"size", size},
                                       {"modified_at", "2024-10-01T10:00:00Z"},
                                       {"digest", "sha256:a80c4f17"}});
        }
        return QJsonDocument(QJsonObject{{"models", entries}})
            .toJson(QJsonDocument::Compact)
            .toStdString();
    }

    static Server::Answer listing(const QStringList& names) {
        std::vector<std::pair<QString, qint64>> models;
        for (const QString& name : names) {
            models.emplace_back(name, modelSize);
        }
        return Server::json(listingBody(models));
    }

    void scriptListing(const QStringList& names) {
        // Must run before the check that is meant to see these names, since showing the panel or
        // clicking refresh sends the request.
        harness_.server.script("GET", "/api/tags", {listing(names)});
    }

    // One line of the pull stream.
    static std::string line(const QJsonObject& object) {
        // Compact JSON contains no line breaks of its own, so the appended newline is what
        // separates one object of the stream from the next.
        return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
    }

    // A body gate's key is the index of the chunk it holds back: {1, "progress"} lets chunk 0
    // through and stops before chunk 1. A key equal to the number of chunks holds the end of the
    // body. The head gate holds the whole answer.
    static Server::Answer pullStream(std::vector<std::string> chunks,
                                     std::map<std::size_t, std::string> gates = {},
                                     std::optional<std::string> headGate = std::nullopt) {
        Server::Answer answer;
        answer.chunks = std::move(chunks);
        answer.bodyGates = std::move(gates);
        answer.headGate = std::move(headGate);
        answer.contentType = Server::uncompressedType;
        return answer;
    }

    // Makes and shows the panel, which starts its first check.
    OllamaModelsView& showPanel() {
        // The new panel is built before the assignment destroys the old one. Pointers to rows or
        // widgets of the old panel dangle from then on and must be looked up again.
        panel_ = std::make_unique<OllamaModelsView>(*manager_, harness_.defaults, animationClock_);
        panel_->resize(520, 720);
        panel_->show();
        return *panel_;
    }

    // Waits for the check under way (or about to start) to end.
    bool checkEnds() {
        // Also true at once when no check is running. Waiting right after showPanel() works
        // because showing starts the check before it returns.
        return dantrel::test::runEventLoopUntil([&] { return !manager_->isChecking(); }, patience);
    }

    bool showPanelAndWaitForCheck() {
        showPanel();
        return checkEnds();
    }

    // Lets every fade finish and the layouts catch up.
    void settle() {
        // The order matters: finished fades change visibility, the posted events then update the
        // layouts, and deferred deletions come last. Without that last step, widgets given to
        // deleteLater() would stay in the panel's tree and still be found.
        animationClock_.advance(std::chrono::seconds(2));
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::size_t requestsTo(const std::string& method, const std::string& path) const {
        const auto requests = harness_.server.requests();
        return static_cast<std::size_t>(
            std::count_if(requests.begin(), requests.end(), [&](const auto& request) {
                return request.method == method && request.path == path;
            }));
    }

    template <typename Widget>
    Widget* child(const QString& name) const {
        auto* found = panel_->findChild<Widget*>(name);
        if (found == nullptr) {
            // A missing child records a failure without ending the test, and the null result makes
            // shown() answer false.
            ADD_FAILURE() << "no child named " << name.toStdString();
        }
        return found;
    }

    bool shown(const QString& name) const {
        const QWidget* const widget = child<QWidget>(name);
        // Visibility is judged relative to the panel: a hidden ancestor below the panel counts,
        // but whether the panel itself is on screen does not.
        return widget != nullptr && widget->isVisibleTo(panel_.get());
    }

    // The rows of one kind the panel shows, top to bottom.
    template <typename Row>
    std::vector<Row*> rows() const {
        // Pending layout requests are delivered first, because the sort below relies on the rows'
        // final positions.
        QApplication::sendPostedEvents();
        std::vector<Row*> shownRows;
        for (Row* const row : panel_->findChildren<Row*>()) {
            if (row->isVisibleTo(panel_.get())) {
                shownRows.push_back(row);
            }
        }
        // findChildren follows the object tree, not the screen. Mapping each origin to the panel
        // makes rows under different parents comparable.
        std::sort(shownRows.begin(), shownRows.end(), [&](Row* a, Row* b) {
            return a->mapTo(panel_.get(), QPoint()).y() < b->mapTo(panel_.get(), QPoint()).y();
        });
        return shownRows;
    }

    template <typename Row>
    QStringList rowNames() const {
        QStringList names;
        for (Row* const row : rows<Row>()) {
            names.append(row->model().name);
        }
        return names;
    }

    template <typename Row>
    Row* row(const QString& name) const {
        for (Row* const candidate : rows<Row>()) {
            if (candidate->model().name == name) {
                return candidate;
            }
        }
        ADD_FAILURE() << "no row for " << name.toStdString();
        return nullptr;
    }

    // The order of these members is also their lifetime order. The panel refers to the manager and
    // the clock, and the manager works through the harness, so the panel is declared last and
    // destroyed first.
    ProviderTestHarness harness_;
    dantrel::test::ManualClock animationClock_;
    std::unique_ptr<OllamaModelManager> manager_ =
        std::make_unique<OllamaModelManager>(harness_.transport, harness_.defaults);
    DesignSystemScope design_;
    std::unique_ptr<OllamaModelsView> panel_;
};

} // namespace velmora::test
