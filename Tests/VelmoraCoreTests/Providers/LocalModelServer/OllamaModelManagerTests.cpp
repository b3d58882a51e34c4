/*
 * Runs the local model manager against a scripted HTTP server on the loopback address, covering
 * listing, pulling, deleting and selecting models. A test scripts answers per method and path,
 * starts an operation, and turns the event loop until the manager's state or the server's request
 * count shows how far it has come. Named gates hold back parts of an answer so that states in
 * between can be observed, and a manual clock triggers timeouts without waiting. The address is
 * changed through the shared defaults, and captured log lines show which outcomes are reported
 * there. Waiting for a request or a progress value before moving the clock or starting another
 * pull keeps the tests deterministic.
 */
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Providers/LocalModelServer/OllamaModelManager.h"
#include "VelmoraCore/Providers/LocalModelServer/OllamaServerClient.h"
#include "VelmoraCoreTests/Enhancement/ProviderTestHarness.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::LoopbackProviderServer;

const QString logCategory = QStringLiteral("com.dantrel.OllamaService");

// Builds the body of a listing answer with the four fields name, size, modified_at and digest. The
// failure cases rely on this being complete, since a model without its digest makes the whole
// listing unreadable.
std::string listing(const QStringList& names) {
    QJsonArray models;
    for (const QString& name : names) {
        models.append(QJsonObject{{"name", name},
                                  {"size", 2'019'393'189LL},
                                  {"modified_at", "2024-10-01T10:00:00Z"},
                                  {"digest", "sha256:a80c4f17"}});
    }
    return QJsonDocument(QJsonObject{{"models", models}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

// One line of the pull stream.
std::string line(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

// A gate's number tells how many chunks go out before the body waits for that gate to be opened.
// With one chunk and a gate at 1, the chunk arrives and the answer then stays unfinished.
LoopbackProviderServer::Answer pullStream(std::vector<std::string> chunks,
                                          std::map<std::size_t, std::string> gates = {}) {
    LoopbackProviderServer::Answer answer;
    answer.chunks = std::move(chunks);
    answer.bodyGates = std::move(gates);
    answer.contentType = LoopbackProviderServer::uncompressedType;
    return answer;
}

QStringList namesOf(const QList<OllamaModel>& models) {
    QStringList names;
    for (const OllamaModel& model : models) {
        names.append(model.name);
    }
    return names;
}

// Drops the message level; tests that care about it read the capture directly.
QStringList logTexts(const dantrel::test::LogCapture& log) {
    QStringList texts;
    for (const auto& [type, text] : log.messages()) {
        texts.append(text);
    }
    return texts;
}

class OllamaModelManagerTest : public testing::Test {
protected:
    // The harness and the manager already exist when this body runs, so the manager is built
    // before the address is stored and has to read it later.
    OllamaModelManagerTest() { setBaseURL(harness_.server.origin()); }

    void setBaseURL(const QString& base) {
        harness_.defaults->setString(AppPreferencesKeys::ollamaBaseURL, base);
    }

    void scriptListing(const QStringList& names) {
        harness_.server.script("GET", "/api/tags", {LoopbackProviderServer::json(listing(names))});
    }

    void refresh() { dantrel::test::runTask(manager_->refreshModels()); }

    // Starts a pull whose stream reports a quarter done and then never ends.
    void startStalledPull(const QString& name) {
        // 1 of 4 gives the 0.25 awaited below. No test opens the gate "never", so the pull can end
        // only by timeout, by replacement or with the manager.
        harness_.server.script(
            "POST", "/api/pull",
            {pullStream({line({{"status", "downloading"}, {"total", 4}, {"completed", 1}})},
                        {{1, "never"}})});
        manager_->pullModel(name);
        // A fatal assertion needs a function returning void, and it leaves this helper only, not
        // the calling test.
        ASSERT_TRUE(dantrel::test::runEventLoopUntil(
            [&] { return manager_->pullProgress().value(name) == 0.25; }));
    }

    // Returns false if the wait runs out, so callers assert on it. The pull's outcome has to be
    // checked separately.
    bool pullEnds(const QString& name) {
        return dantrel::test::runEventLoopUntil([&] { return !manager_->isPulling(name); });
    }

    std::vector<LoopbackProviderServer::ReceivedRequest> requestsTo(const std::string& path) {
        std::vector<LoopbackProviderServer::ReceivedRequest> matching;
        for (const auto& request : harness_.server.requests()) {
            if (request.path == path) {
                matching.push_back(request);
            }
        }
        return matching;
    }

    test::ProviderTestHarness harness_;
    // Declared after harness_, so it is destroyed first, while the transport it was given still
    // exists. A pointer lets a test destroy it early.
    std::unique_ptr<OllamaModelManager> manager_ =
        std::make_unique<OllamaModelManager>(harness_.transport, harness_.defaults);
};

TEST_F(OllamaModelManagerTest, TheListingIsSortedByNameAndConnects) {
    // Deliberately unsorted, with one capital letter. The order is case-sensitive, which puts
    // "Qwen:7b" ahead of the lower-case names.
    scriptListing({"qwen2.5:3b", "llama3.2:latest", "mistral:latest", "Qwen:7b"});
    const dantrel::test::LogCapture log(logCategory);
    refresh();

    EXPECT_EQ(namesOf(manager_->localModels()),
              QStringList({"Qwen:7b", "llama3.2:latest", "mistral:latest", "qwen2.5:3b"}));
    EXPECT_EQ(manager_->localModels().at(1).size, 2'019'393'189LL);
    EXPECT_TRUE(manager_->isConnected());
    EXPECT_FALSE(manager_->isChecking());
    EXPECT_EQ(logTexts(log), QStringList{"Refreshed Ollama models: 4 found"});
    EXPECT_TRUE(manager_->isInstalled("llama3.2:latest"));
    // The tag belongs to the name: the model is installed as "llama3.2:latest", and the short form
    // does not match.
    EXPECT_FALSE(manager_->isInstalled("llama3.2"));

    const auto requests = harness_.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/api/tags");
}

TEST_F(OllamaModelManagerTest, AStoredAddressIsUsedAsItIs) {
    // Joined as text: "<origin>//api/tags". Qt sends the doubled leading
    // slash of such a path as one.
    setBaseURL(harness_.server.origin() + "/");
    scriptListing({"m"});
    refresh();
    EXPECT_TRUE(manager_->isConnected());
    EXPECT_EQ(harness_.server.requests().at(0).path, "/api/tags");

    // A path in the stored address is kept in front of /api/tags. No answer is scripted for the
    // resulting path, so the refresh ends disconnected, and the recorded request is what matters.
    setBaseURL(harness_.server.origin() + "/ollama");
    refresh();
    EXPECT_FALSE(manager_->isConnected());
    EXPECT_EQ(harness_.server.requests().at(1).path, "/ollama/api/tags");
}

TEST_F(OllamaModelManagerTest, AFailedListingDisconnectsAndEmptiesTheListOnlyForTransportOrData) {
    struct FailureCase {
        std::string label;
        std::optional<QString> base;
        std::optional<LoopbackProviderServer::Answer> answer;
        bool listKept;
        QString logged;
    };
    // Two kinds of failure differ here. An error status or an unusable address keeps the previous
    // list and logs nothing, while unreadable data or a failed connection empties the list and
    // logs one critical message. The error status carries a valid listing of "x", which must not
    // replace the previous list.
    const FailureCase cases[] = {
        {"server error", std::nullopt, LoopbackProviderServer::json(listing({"x"}), 500), true, {}},
        {"address forms no URL", QStringLiteral("http://local host"), std::nullopt, true, {}},
        {"a model without digest", std::nullopt,
         LoopbackProviderServer::json(R"({"models":[{"name":"m","size":1,"modified_at":"t"}]})"),
         false,
         R"(Failed to list Ollama models: The data couldn't be read because "models[0].digest" )"
         "is missing."},
        {"no JSON", std::nullopt, LoopbackProviderServer::json("<html>"), false,
         "Failed to list Ollama models: The data couldn't be read because it isn't in the "
         "correct format."},
        {"connection refused", LoopbackProviderServer::closedOrigin(), std::nullopt, false,
         "Failed to list Ollama models: Could not connect to the server."},
    };
    for (const FailureCase& failure : cases) {
        SCOPED_TRACE(failure.label);
        // An earlier case may have left another address behind. Each case first has to reach a
        // connected state with one model, or a kept list and an emptied one could not be told
        // apart.
        setBaseURL(harness_.server.origin());
        scriptListing({"previous"});
        refresh();
        ASSERT_TRUE(manager_->isConnected());

        if (failure.base) {
            setBaseURL(*failure.base);
        }
        // Cases that fail through their address have no answer to script, as their request does
        // not reach this server.
        if (failure.answer) {
            harness_.server.script("GET", "/api/tags", {*failure.answer});
        }
        // Created after the successful refresh, so the line that one logs is not counted.
        const dantrel::test::LogCapture log(logCategory);
        refresh();
        EXPECT_FALSE(manager_->isConnected());
        EXPECT_FALSE(manager_->isChecking());
        EXPECT_EQ(namesOf(manager_->localModels()),
                  failure.listKept ? QStringList{"previous"} : QStringList{});
        const auto messages = log.messages();
        if (failure.logged.isEmpty()) {
            EXPECT_TRUE(messages.isEmpty());
        } else {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0].first, QtCriticalMsg);
            EXPECT_EQ(messages[0].second, failure.logged);
        }
    }
}

TEST_F(OllamaModelManagerTest, AListingWithoutAnswerTimesOutAfterTenSeconds) {
    EXPECT_EQ(OllamaServerClient::listingTimeout, 10s);
    LoopbackProviderServer::Answer silent = LoopbackProviderServer::json(listing({"m"}));
    // Holds back even the head of the answer, so the client sees a connection without any
    // response.
    silent.headGate = "never";
    harness_.server.script("GET", "/api/tags", {silent});
    const dantrel::test::LogCapture log(logCategory);

    // The task is kept instead of run to its end. The call already runs up to its first wait,
    // which is why the checking state is visible right after it.
    QCoro::Task<> listing = manager_->refreshModels();
    EXPECT_TRUE(manager_->isChecking());
    // The clock may move only once the request is out. Otherwise the time could pass before the
    // listing is under way.
    ASSERT_TRUE(
        dantrel::test::runEventLoopUntil([&] { return harness_.server.requestCount() == 1; }));
    // One millisecond short of the limit. Turning the event loop afterwards gives a timeout that
    // fires too early the chance to show.
    harness_.clock.advance(10s - 1ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(manager_->isChecking());
    harness_.clock.advance(1ms);
    // Runs the task to its end. Only then are the final states and the log line settled.
    dantrel::test::runTask(std::move(listing));

    EXPECT_FALSE(manager_->isChecking());
    EXPECT_FALSE(manager_->isConnected());
    EXPECT_EQ(logTexts(log), QStringList{"Failed to list Ollama models: The request timed out."});
}

TEST_F(OllamaModelManagerTest, APullPublishesLiveProgressThenRefreshesTheList) {
    scriptListing({"m:latest"});
    // The first chunk ends with 50 of 200, and the gate holds the rest there. The second chunk
    // holds lines that must be skipped without ending the pull: a total of 0, which can't be
    // divided by, a missing completed count, a line that is no JSON and an error object. Its last
    // line breaks off in the middle of a word and is completed by the third chunk, so lines have
    // to be joined across chunks. That line ends in a carriage return and line feed, and gives 150
    // of 200.
    harness_.server.script(
        "POST", "/api/pull",
        {pullStream({line({{"status", "pulling manifest"}}) + line({{"status", "downloading"},
                                                                    {"digest", "sha256:aa"},
                                                                    {"total", 200},
                                                                    {"completed", 50}}),
                     line({{"status", "downloading"}, {"total", 0}, {"completed", 10}}) +
                         line({{"status", "downloading"}, {"total", 200}}) + "not json\n" +
                         line({{"error", "ignored"}}) + R"({"status":"down)",
                     R"(loading","total":200,"completed":150})"
                     "\r\n" +
                         line({{"status", "success"}}) + line({{"status", "after"}})},
                    {{1, "rest"}})});
    std::vector<double> published;
    QObject::connect(manager_.get(), &OllamaModelManager::pullProgressChanged, [&] {
        // Without this test, a signal sent after the entry is gone would record 0.0, the value a
        // missing key reads as.
        if (manager_->pullProgress().contains("m")) {
            published.push_back(manager_->pullProgress().value("m"));
        }
    });
    const dantrel::test::LogCapture log(logCategory);

    manager_->pullModel("m");
    EXPECT_TRUE(manager_->isPulling("m"));
    ASSERT_TRUE(
        dantrel::test::runEventLoopUntil([&] { return manager_->pullProgress().value("m") > 0; }));
    EXPECT_EQ(manager_->pullProgress().value("m"), 0.25);
    // The list is refreshed only when the pull is over, so the model isn't visible yet.
    EXPECT_TRUE(manager_->localModels().isEmpty());

    harness_.server.openGate("rest");
    ASSERT_TRUE(pullEnds("m"));
    // 0.0 is published at the start, then 50/200 and 150/200. The skipped lines and the success
    // line add no value and repeat none.
    EXPECT_EQ(published, (std::vector<double>{0.0, 0.25, 0.75}));
    EXPECT_FALSE(manager_->pullProgress().contains("m"));
    EXPECT_FALSE(manager_->pullError().contains("m"));
    EXPECT_EQ(namesOf(manager_->localModels()), QStringList{"m:latest"});
    // The order shows that the list is refreshed before success is logged.
    EXPECT_EQ(logTexts(log),
              QStringList({"Refreshed Ollama models: 1 found", "Successfully pulled model: m"}));

    const auto pulls = requestsTo("/api/pull");
    ASSERT_EQ(pulls.size(), 1u);
    EXPECT_EQ(pulls[0].method, "POST");
    EXPECT_EQ(pulls[0].header("Content-Type"), "application/json");
    // Parsed before comparing, so the spacing or order of the JSON text does not matter.
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(pulls[0].body)).object(),
              QJsonObject({{"name", "m"}}));
}

TEST_F(OllamaModelManagerTest, EveryWayAPullEndsClearsItsProgressAndTask) {
    struct EndingCase {
        std::string label;
        std::optional<QString> base;
        std::optional<LoopbackProviderServer::Answer> answer;
        std::optional<QString> error;
        bool refreshed;
        QStringList logged;
    };
    // An error status or a failed connection leaves an error text and skips the refresh. A stream
    // that finishes counts as ended without error even if no line reported success, and the list
    // is then refreshed. The success message needs the exact status "success": "Success" and
    // "success " with a blank both go without it.
    const EndingCase cases[] = {
        {"not found",
         std::nullopt,
         LoopbackProviderServer::json(R"({"error":"no such"})", 404),
         QStringLiteral("Server error"),
         false,
         {}},
        {"only an error object",
         std::nullopt,
         pullStream({line({{"error", "pull model manifest: file does not exist"}})}),
         std::nullopt,
         true,
         {"Refreshed Ollama models: 1 found"}},
        {"success in other letter case",
         std::nullopt,
         pullStream({line({{"status", "Success"}}), line({{"status", "success "}})}),
         std::nullopt,
         true,
         {"Refreshed Ollama models: 1 found"}},
        {"connection refused",
         LoopbackProviderServer::closedOrigin(),
         std::nullopt,
         QStringLiteral("Could not connect to the server."),
         false,
         {"Failed to pull model m: Could not connect to the server."}},
        {"address forms no URL",
         QStringLiteral("http://local host"),
         std::nullopt,
         QStringLiteral("Invalid Ollama URL"),
         false,
         {}},
    };
    // Scripted once for the whole table; the listing answer serves each refresh that follows.
    scriptListing({"m:latest"});
    for (const EndingCase& ending : cases) {
        SCOPED_TRACE(ending.label);
        setBaseURL(ending.base.value_or(harness_.server.origin()));
        if (ending.answer) {
            harness_.server.script("POST", "/api/pull", {*ending.answer});
        }
        // The server keeps the requests of the earlier cases, so the refresh is counted as a
        // difference.
        const std::size_t listingsBefore = requestsTo("/api/tags").size();
        const dantrel::test::LogCapture log(logCategory);

        manager_->pullModel("m");
        ASSERT_TRUE(pullEnds("m"));
        EXPECT_FALSE(manager_->pullProgress().contains("m"));
        // Checks for the key itself, because a missing entry and an empty error text would read
        // the same through value().
        EXPECT_EQ(manager_->pullError().contains("m"), ending.error.has_value());
        if (ending.error) {
            EXPECT_EQ(manager_->pullError().value("m"), *ending.error);
        }
        EXPECT_EQ(requestsTo("/api/tags").size(), listingsBefore + (ending.refreshed ? 1 : 0));
        EXPECT_EQ(logTexts(log), ending.logged);
    }
}

TEST_F(OllamaModelManagerTest, StartingAPullClearsTheModelsEarlierError) {
    // Two answers for the same path are used in turn: the first pull fails with status 500, the
    // second gets a stream that stays open at the gate.
    harness_.server.script("POST", "/api/pull",
                           {LoopbackProviderServer::json("{}", 500),
                            pullStream({line({{"status", "pulling"}})}, {{1, "end"}})});
    scriptListing({});
    manager_->pullModel("m");
    ASSERT_TRUE(pullEnds("m"));
    ASSERT_EQ(manager_->pullError().value("m"), "Server error");

    manager_->pullModel("m");
    EXPECT_FALSE(manager_->pullError().contains("m"));
    // The fallback of -1.0 separates a real entry of 0.0 from a missing one, which would otherwise
    // read as 0.0 too.
    EXPECT_EQ(manager_->pullProgress().value("m", -1.0), 0.0);
    // Lets the second pull finish within the test.
    harness_.server.openGate("end");
    ASSERT_TRUE(pullEnds("m"));
}

TEST_F(OllamaModelManagerTest, APullWithoutProgressTimesOutAfterAnHour) {
    EXPECT_EQ(OllamaServerClient::pullTimeout, 3600s);
    startStalledPull("m");

    // The manual clock has not moved since the pull began, so this is exactly one millisecond
    // before the limit.
    harness_.clock.advance(3600s - 1ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(manager_->isPulling("m"));
    harness_.clock.advance(1ms);
    ASSERT_TRUE(pullEnds("m"));
    // The timeout leaves an error for the model but no progress entry; 0.25 must not linger.
    EXPECT_EQ(manager_->pullError().value("m"), "The request timed out.");
    EXPECT_FALSE(manager_->pullProgress().contains("m"));
}

TEST_F(OllamaModelManagerTest, ANewPullOfTheSameModelTakesOverFromTheRunningOne) {
    scriptListing({"m:latest"});
    // The first answer belongs to the pull that is replaced and never finishes by itself. The
    // second pauses after its first line, which gives time to inspect the state while the new pull
    // runs.
    harness_.server.script(
        "POST", "/api/pull",
        {pullStream({line({{"status", "downloading"}, {"total", 200}, {"completed", 50}})},
                    {{1, "never"}}),
         pullStream({line({{"status", "downloading"}, {"total", 200}, {"completed", 150}}),
                     line({{"status", "success"}})},
                    {{1, "second"}})});
    const dantrel::test::LogCapture log(logCategory);
    manager_->pullModel("m");
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return manager_->pullProgress().value("m") == 0.25; }));

    manager_->pullModel("m");
    // Reset at once from 0.25 to 0.0, before the new pull has received anything.
    EXPECT_EQ(manager_->pullProgress().value("m"), 0.0);
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return manager_->pullProgress().value("m") == 0.75; }));
    // The first pull's transfer is gone, and it left the entries alone.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return harness_.network.findChildren<QNetworkReply*>().size() == 1; }));
    // The end of the replaced pull must not clear the entries, because they now belong to the new
    // pull under the same name.
    EXPECT_TRUE(manager_->isPulling("m"));
    EXPECT_EQ(manager_->pullProgress().value("m"), 0.75);
    EXPECT_FALSE(manager_->pullError().contains("m"));

    harness_.server.openGate("second");
    ASSERT_TRUE(pullEnds("m"));
    EXPECT_FALSE(manager_->pullError().contains("m"));
    EXPECT_FALSE(manager_->pullProgress().contains("m"));
    // One refresh and one success: the replaced pull logs neither a failure nor an end of its own.
    EXPECT_EQ(logTexts(log),
              QStringList({"Refreshed Ollama models: 1 found", "Successfully pulled model: m"}));
}

TEST_F(OllamaModelManagerTest, PullsOfDifferentModelsRunSideBySide) {
    harness_.server.script(
        "POST", "/api/pull",
        {pullStream({line({{"status", "downloading"}, {"total", 4}, {"completed", 1}})},
                    {{1, "a"}}),
         pullStream({line({{"status", "downloading"}, {"total", 4}, {"completed", 3}})},
                    {{1, "b"}})});
    scriptListing({});
    manager_->pullModel("a");
    // Both pulls use the same path and answers are handed out in order. Waiting until "a" shows
    // progress ensures that "b" gets the second answer.
    ASSERT_TRUE(
        dantrel::test::runEventLoopUntil([&] { return manager_->pullProgress().value("a") > 0; }));
    manager_->pullModel("b");
    ASSERT_TRUE(
        dantrel::test::runEventLoopUntil([&] { return manager_->pullProgress().value("b") > 0; }));
    EXPECT_EQ(manager_->pullProgress(), (QMap<QString, double>{{"a", 0.25}, {"b", 0.75}}));
    // Ended in reverse order of starting, to show that the end of one leaves the other running.
    harness_.server.openGate("b");
    ASSERT_TRUE(pullEnds("b"));
    EXPECT_TRUE(manager_->isPulling("a"));
    harness_.server.openGate("a");
    ASSERT_TRUE(pullEnds("a"));
}

TEST_F(OllamaModelManagerTest, DestroyingTheManagerEndsItsPullsQuietly) {
    startStalledPull("m");
    // The stream is still open at this moment, so the transfer has to be given up along with the
    // manager.
    manager_.reset();
    // Waited for instead of checked at once, as the replies may need further turns of the event
    // loop to go away.
    EXPECT_TRUE(dantrel::test::runEventLoopUntil([&] { return harness_.allRepliesReleased(); }));
}

TEST_F(OllamaModelManagerTest, DeletingAModelDropsItAndMovesTheSelectionOnlyWhenItWasChosen) {
    struct DeleteCase {
        std::string label;
        QStringList installed;
        std::optional<QString> selected;
        QString deleted;
        QStringList remaining;
        QString selectedAfter;
    };
    // When the deleted model was the chosen one, the first remaining model takes over: without "b"
    // the list is "a", "c", so "a" is chosen. With nothing remaining, the name falls back to
    // "llama3.2". In the last case nothing is stored, yet deleting "llama3.2" still counts as
    // deleting the chosen model, because the fallback names it, and "z" follows.
    const DeleteCase cases[] = {
        {"the chosen one with others left", {"a", "b", "c"}, "b", "b", {"a", "c"}, "a"},
        {"the chosen and last one", {"b"}, "b", "b", {}, "llama3.2"},
        {"another than the chosen", {"a", "b", "c"}, "a", "c", {"a", "b"}, "a"},
        {"the fallback choice", {"llama3.2", "z"}, std::nullopt, "llama3.2", {"z"}, "z"},
    };
    harness_.server.script("DELETE", "/api/delete", {LoopbackProviderServer::json("")});
    for (const DeleteCase& deletion : cases) {
        SCOPED_TRACE(deletion.label);
        scriptListing(deletion.installed);
        refresh();
        if (deletion.selected) {
            manager_->selectModel(*deletion.selected);
        } else {
            // Clears what the earlier cases stored, so that the fallback really applies.
            harness_.defaults->removeObject(AppPreferencesKeys::ollamaSelectedModel);
        }
        const dantrel::test::LogCapture log(logCategory);

        dantrel::test::runTask(manager_->deleteModel(deletion.deleted));
        // The model is dropped from the list in memory. The scripted listing would still name it,
        // and neither a further request nor a refresh message follows the delete.
        EXPECT_EQ(namesOf(manager_->localModels()), deletion.remaining);
        EXPECT_EQ(manager_->selectedModelName(), deletion.selectedAfter);
        EXPECT_EQ(logTexts(log), QStringList{"Deleted Ollama model: " + deletion.deleted});

        // The last request received has to be the delete itself, which also rules out a listing
        // after it.
        const auto request = harness_.server.requests().back();
        EXPECT_EQ(request.method, "DELETE");
        EXPECT_EQ(request.path, "/api/delete");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object(),
                  QJsonObject({{"name", deletion.deleted}}));
    }
}

TEST_F(OllamaModelManagerTest, AFailedDeleteOnlyLogs) {
    EXPECT_EQ(OllamaServerClient::deleteTimeout, 60s);
    scriptListing({"a", "b"});
    refresh();
    // Chooses the very model whose deletion will fail, so that a selection moved too early would
    // be noticed.
    manager_->selectModel("b");
    LoopbackProviderServer::Answer silent = LoopbackProviderServer::json("");
    silent.headGate = "never";
    struct FailureCase {
        std::string label;
        std::optional<QString> base;
        std::optional<LoopbackProviderServer::Answer> answer;
        QStringList logged;
    };
    // Unlike a failed listing, an error status is logged here, with its number. An address that
    // forms no URL stays silent.
    const FailureCase cases[] = {
        {"status 404",
         std::nullopt,
         LoopbackProviderServer::json(R"({"error":"x"})", 404),
         {"Ollama delete returned status 404 for b"}},
        {"connection refused",
         LoopbackProviderServer::closedOrigin(),
         std::nullopt,
         {"Failed to delete model b: Could not connect to the server."}},
        {"address forms no URL", QStringLiteral("http://local host"), std::nullopt, {}},
        {"no answer within a minute",
         std::nullopt,
         silent,
         {"Failed to delete model b: The request timed out."}},
    };
    for (const FailureCase& failure : cases) {
        SCOPED_TRACE(failure.label);
        setBaseURL(failure.base.value_or(harness_.server.origin()));
        if (failure.answer) {
            harness_.server.script("DELETE", "/api/delete", {*failure.answer});
        }
        // Taken before the delete starts, so the wait below can recognise the new request among
        // those already recorded.
        const std::size_t before = harness_.server.requestCount();
        const dantrel::test::LogCapture log(logCategory);

        QCoro::Task<> deleting = manager_->deleteModel("b");
        // Only the silent answer needs the clock; the other cases end without it. The request has
        // to arrive before the minute is let pass.
        if (failure.answer && failure.answer->headGate) {
            ASSERT_TRUE(dantrel::test::runEventLoopUntil(
                [&] { return harness_.server.requestCount() > before; }));
            harness_.clock.advance(60s);
        }
        dantrel::test::runTask(std::move(deleting));
        // A model leaves the list only after a successful delete. As the list and selection stay
        // unchanged, the cases can share one setup.
        EXPECT_EQ(namesOf(manager_->localModels()), QStringList({"a", "b"}));
        EXPECT_EQ(manager_->selectedModelName(), "b");
        EXPECT_EQ(logTexts(log), failure.logged);
    }
}

TEST_F(OllamaModelManagerTest, TheSelectionIsStoredUncheckedWithAFallback) {
    // Nothing is stored, so the fallback name is returned, although no model has been listed.
    EXPECT_EQ(manager_->selectedModelName(), "llama3.2");
    manager_->selectModel("not-installed:1b");
    // The name is written to the defaults as given, without a look at the installed models.
    EXPECT_EQ(harness_.defaults->string(AppPreferencesKeys::ollamaSelectedModel),
              "not-installed:1b");
    EXPECT_EQ(manager_->selectedModelName(), "not-installed:1b");
    // Neither reading nor changing the selection contacts the server.
    EXPECT_EQ(harness_.server.requestCount(), 0u);
}

} // namespace
} // namespace velmora
