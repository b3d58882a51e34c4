/*
 * Serves files from memory and can hold a download at its midpoint for as long as a test needs.
 * The constructor registers the routes and starts the server, so the hub is ready once it exists.
 * Handlers run on the server's threads and share the constant file table, an atomic counter and
 * two flags guarded by mutex_. A held-back body waits on the condition variable until release() or
 * the destructor sets its flag.
 */
#pragma once

#include "LoopbackHttpServer.h"

#include <QString>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace dantrel::test {

// The model hub on 127.0.0.1. "/hub/<name>" serves each file whole with its
// exact length and answers 404 for any other name; "/slow/<name>" sends the
// first half of the file and holds the rest back until release();
// "/refused/<name>" answers 403 Forbidden, as a hub that refuses this
// client does, and counts the requests.
class LoopbackModelHub {
public:
    explicit LoopbackModelHub(std::map<std::string, std::string> files) : files_(std::move(files)) {
        server_.routes().Get(R"(/hub/(.+))",
                             [this](const httplib::Request& request, httplib::Response& response) {
                                 // The name is all that follows "/hub/", further slashes included:
                                 // "/hub/a/b.bin" looks up "a/b.bin".
                                 const auto file = files_.find(request.matches[1]);
                                 if (file == files_.end()) {
                                     response.status = 404;
                                     response.set_content("Entry not found", "text/plain");
                                     return;
                                 }
                                 response.set_content(file->second, "application/octet-stream");
                             });
        server_.routes().Get(R"(/refused/(.+))",
                             [this](const httplib::Request&, httplib::Response& response) {
                                 ++refusals_;
                                 response.status = 403;
                                 response.set_content("Access denied", "text/plain");
                             });
        server_.routes().Get(
            R"(/slow/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
                // The provider below runs after this handler has returned. Its reference to the
                // body stays valid because files_ never changes and is declared before server_, so
                // it is destroyed later. at() throws for a name that is not in the table.
                const std::string& body = files_.at(request.matches[1]);
                // Giving the full size announces the whole length to the client, though at first
                // only half arrives.
                response.set_content_provider(
                    body.size(), "application/octet-stream",
                    [this, &body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                        return sendHeldBack(body, offset, length, sink);
                    });
            });
        server_.start();
    }

    // The waiting bodies must be woken before the server stops: stop() joins the listening thread,
    // which would otherwise wait for a handler that never returns.
    ~LoopbackModelHub() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        releasedOrStopping_.notify_all();
        server_.stop();
    }

    LoopbackModelHub(const LoopbackModelHub&) = delete;
    LoopbackModelHub& operator=(const LoopbackModelHub&) = delete;

    QString base(const char* route) const {
        return QStringLiteral("http://127.0.0.1:%1/%2")
            .arg(server_.port())
            .arg(QLatin1String(route));
    }

    // The requests "/refused/" answered.
    int refusals() const { return refusals_; }

    // Lets every held-back body finish.
    void release() {
        {
            // Setting the flag under the lock keeps a waiter from missing the notification between
            // its check and its sleep. The flag is never reset, so later "/slow/" requests do not
            // wait.
            const std::lock_guard lock(mutex_);
            released_ = true;
        }
        releasedOrStopping_.notify_all();
    }

private:
    // Called repeatedly as the body goes out. With 10 bytes, offset 0 and length 10 it writes 5;
    // the next call, at offset 5, waits and then writes the other 5. A body of one byte has a half
    // of 0 and is held back whole.
    bool sendHeldBack(const std::string& body, std::size_t offset, std::size_t length,
                      httplib::DataSink& sink) {
        const std::size_t half = body.size() / 2;
        if (offset < half) {
            return sink.write(body.data() + offset, std::min(length, half - offset));
        }
        std::unique_lock lock(mutex_);
        releasedOrStopping_.wait(lock, [this] { return released_ || stopping_; });
        // Woken by the destructor alone: false breaks off the transfer, and the client gets less
        // than was announced.
        if (!released_) {
            return false;
        }
        return sink.write(body.data() + offset, std::min(length, body.size() - offset));
    }

    const std::map<std::string, std::string> files_;
    LoopbackHttpServer server_;
    std::mutex mutex_;
    std::condition_variable releasedOrStopping_;
    bool released_ = false;
    bool stopping_ = false;
    // Raised on server threads while the test reads it on its own.
    std::atomic<int> refusals_ = 0;
};

} // namespace dantrel::test
