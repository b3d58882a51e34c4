#pragma once

#include "Support/LoopbackHttpServer.h"

#include <QString>
#include <QTcpServer>

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmora::test {

// A provider's HTTP API on 127.0.0.1, served by cpp-httplib on threads of its
// own. Each request to a method and path takes the next scripted answer for
// it (the last one is repeated; unscripted routes answer 404) and is
// recorded with its headers and body. An answer's body goes out in chunks
// as they are written, and may stop before a chunk until the test opens its
// gate, which lets a test see what a client does with a body that is still
// coming or never ends.
class LoopbackProviderServer {
public:
    struct Answer {
        int status = 200;
        std::vector<std::string> chunks;
        // Send nothing, not even the head, until this gate opens.
        std::optional<std::string> headGate;
        // Stop before a chunk (by index; chunks.size() stops before the
        // end) until the named gate opens. A gate nobody opens ("never")
        // makes a body that never ends.
        std::map<std::size_t, std::string> bodyGates;
        // cpp-httplib compresses JSON and text for a client that accepts
        // gzip, as Qt's does, and holds chunks back while compressing: a
        // body meant to arrive piece by piece needs another type.
        std::string contentType = "application/json";
        // Answer with a redirect to this address instead.
        std::optional<std::string> redirectTo;
    };

    struct ReceivedRequest {
        std::string method;
        std::string path;
        httplib::Headers headers;
        std::string body;

        // The value of header name (case-insensitive), or none.
        std::optional<std::string> header(const std::string& name) const {
            const auto found = headers.find(name);
            return found == headers.end() ? std::nullopt : std::optional(found->second);
        }
    };

    LoopbackProviderServer() {
        const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            serve(request, response);
        };
        server_.routes().Get(".*", handler);
        // Read through a content reader, so a multipart body is recorded as
        // it arrived. cpp-httplib would parse one whose type says multipart
        // into its parts, so the type is set aside while the body is read
        // (the request is the server's own, modifiable object).
        server_.routes().Post(".*", [this](const httplib::Request& request,
                                           httplib::Response& response,
                                           const httplib::ContentReader& reader) {
            auto& incoming = const_cast<httplib::Request&>(request);
            const bool typed = incoming.has_header("Content-Type");
            const std::string type = incoming.get_header_value("Content-Type");
            incoming.headers.erase("Content-Type");
            std::string body;
            reader([&body](const char* data, std::size_t length) {
                body.append(data, length);
                return true;
            });
            if (typed) {
                incoming.headers.emplace("Content-Type", type);
            }
            incoming.body = std::move(body);
            serve(incoming, response);
        });
        server_.routes().Delete(".*", handler);
        server_.start();
    }

    ~LoopbackProviderServer() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        server_.stop();
    }

    LoopbackProviderServer(const LoopbackProviderServer&) = delete;
    LoopbackProviderServer& operator=(const LoopbackProviderServer&) = delete;

    // "http://127.0.0.1:<port>".
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.port()); }

    static constexpr const char* uncompressedType = "application/x-ndjson";

    // A single JSON answer.
    static Answer json(std::string body, int status = 200) {
        Answer answer;
        answer.status = status;
        answer.chunks.push_back(std::move(body));
        return answer;
    }

    void script(const std::string& method, const std::string& path, std::vector<Answer> answers) {
        const std::lock_guard lock(mutex_);
        answers_[{method, path}] = std::deque<Answer>(answers.begin(), answers.end());
    }

    void openGate(const std::string& gate) {
        {
            const std::lock_guard lock(mutex_);
            openGates_.insert(gate);
        }
        changed_.notify_all();
    }

    std::vector<ReceivedRequest> requests() const {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

    std::size_t requestCount() const {
        const std::lock_guard lock(mutex_);
        return requests_.size();
    }

    // Chunks written so far, over every answer.
    std::size_t chunksSent() const {
        const std::lock_guard lock(mutex_);
        return chunksSent_;
    }

    // An address where nothing listens: connections are refused.
    static QString closedOrigin() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

private:
    Answer nextAnswer(const std::string& method, const std::string& path) {
        const auto found = answers_.find({method, path});
        if (found == answers_.end() || found->second.empty()) {
            return json("{}", 404);
        }
        Answer answer = found->second.front();
        if (found->second.size() > 1) {
            found->second.pop_front();
        }
        return answer;
    }

    // False when the server stops first.
    bool waitForGate(const std::string& gate) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || openGates_.contains(gate); });
        return !stopping_;
    }

    void serve(const httplib::Request& request, httplib::Response& response) {
        Answer answer;
        {
            const std::lock_guard lock(mutex_);
            requests_.push_back({request.method, request.path, request.headers, request.body});
            answer = nextAnswer(request.method, request.path);
        }
        if (answer.headGate && !waitForGate(*answer.headGate)) {
            return;
        }
        if (answer.redirectTo) {
            response.set_redirect(*answer.redirectTo, answer.status);
            return;
        }
        response.status = answer.status;
        response.set_chunked_content_provider(answer.contentType,
                                              [this, answer](std::size_t, httplib::DataSink& sink) {
                                                  return writeChunks(answer, sink);
                                              });
    }

    bool writeChunks(const Answer& answer, httplib::DataSink& sink) {
        for (std::size_t index = 0; index <= answer.chunks.size(); ++index) {
            const auto gate = answer.bodyGates.find(index);
            if (gate != answer.bodyGates.end() && !waitForGate(gate->second)) {
                return false;
            }
            if (index == answer.chunks.size()) {
                break;
            }
            if (!sink.write(answer.chunks[index].data(), answer.chunks[index].size())) {
                return false;
            }
            const std::lock_guard lock(mutex_);
            ++chunksSent_;
        }
        sink.done();
        return true;
    }

    dantrel::test::LoopbackHttpServer server_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::pair<std::string, std::string>, std::deque<Answer>> answers_;
    std::set<std::string> openGates_;
    std::vector<ReceivedRequest> requests_;
    std::size_t chunksSent_ = 0;
    bool stopping_ = false;
};

} // namespace velmora::test
