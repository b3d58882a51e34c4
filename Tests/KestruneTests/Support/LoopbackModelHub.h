/*
 * Serves canned answers over HTTP to code under test and records what it asked for. Setters fill
 * maps keyed by request path, and a single catch-all handler consults them in a fixed order: log,
 * wait while held, scripted status, redirect, 404 for an unknown path, shortened body, full body.
 * One mutex guards the maps and the log, because the test's thread and the server's threads both
 * use them. One condition variable signals both new requests and the end of a hold.
 */
#pragma once

#include "Support/LoopbackHttpServer.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kestrune::test {

// A model hub on 127.0.0.1 speaking the hub's address layout:
//   /api/models/<repo>/tree/main[/<folder>]  listings (JSON text as set)
//   /<repo>/resolve/main/<path>              file bodies
// Scripted statuses are answered, in order, before the real content; every
// request is logged with its path and headers.
class LoopbackModelHub {
public:
    struct Request {
        std::string path;
        std::multimap<std::string, std::string> headers;

        // Names match in exact case, unlike in httplib's own header map. A missing header and an
        // empty one both give "", so use hasHeader() to tell them apart.
        std::string header(const std::string& name) const {
            const auto found = headers.find(name);
            return found == headers.end() ? std::string() : found->second;
        }
        bool hasHeader(const std::string& name) const { return headers.contains(name); }
    };

    LoopbackModelHub() {
        // The handler captures this, so the object must keep its address; copying is deleted for
        // that reason. The route is in place before the server starts.
        server_.routes().Get(".*",
                             [this](const httplib::Request& request, httplib::Response& response) {
                                 answer(request, response);
                             });
        server_.start();
    }
    // Handlers still waiting on a held path must be let go first, or they would stay blocked while
    // the server is torn down.
    ~LoopbackModelHub() { release(); }
    LoopbackModelHub(const LoopbackModelHub&) = delete;
    LoopbackModelHub& operator=(const LoopbackModelHub&) = delete;

    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }

    // The listing of `folder` ("" for the root) of `repo`.
    void setListing(const std::string& repo, const std::string& folder, std::string json) {
        // A second call for the same folder replaces the listing. No content type is stored, so it
        // goes out as application/octet-stream.
        const std::lock_guard lock(mutex_);
        bodies_[listingPath(repo, folder)] = std::move(json);
    }
    void setFile(const std::string& repo, const std::string& path, std::string body) {
        const std::lock_guard lock(mutex_);
        bodies_["/" + repo + "/resolve/main/" + path] = std::move(body);
    }
    // Any other request path answered with fixed content.
    void setBody(const std::string& path, std::string body,
                 std::string contentType = "text/plain") {
        const std::lock_guard lock(mutex_);
        bodies_[path] = std::move(body);
        contentTypes_[path] = std::move(contentType);
    }
    // Statuses answered to the next requests of `path`, before its content.
    void script(const std::string& path, std::vector<int> statuses) {
        const std::lock_guard lock(mutex_);
        // Repeated calls append: {503, 503} followed by {429} gives three scripted answers before
        // the real content.
        scripts_[path].insert(scripts_[path].end(), statuses.begin(), statuses.end());
    }
    // The next `times` answers of `path` announce its whole body but send
    // only half of it before closing the connection.
    void cutShort(const std::string& path, int times) {
        const std::lock_guard lock(mutex_);
        // Calls add up, and only answers that reach the body use one up; scripted statuses,
        // redirects and 404s leave the count alone.
        cutShort_[path] += times;
    }
    // A redirect of `path` to `location`.
    void redirect(const std::string& path, std::string location) {
        const std::lock_guard lock(mutex_);
        redirects_[path] = std::move(location);
    }

    // Answers to `path` wait (logged already) until release() is called.
    void hold(const std::string& path) {
        const std::lock_guard lock(mutex_);
        held_.insert(path);
    }
    void release() {
        {
            const std::lock_guard lock(mutex_);
            // Every held path is freed, not just one.
            held_.clear();
        }
        changed_.notify_all();
    }
    // Waits until `count` requests of `path` have been logged or `limit` has
    // passed; whether they were.
    bool waitForRequests(const std::string& path, std::size_t count,
                         std::chrono::milliseconds limit) const {
        std::unique_lock lock(mutex_);
        // Counts the whole log, not just requests made after the call: with two already logged, a
        // count of 3 waits for one more.
        return changed_.wait_for(lock, limit, [&] {
            std::size_t seen = 0;
            for (const Request& request : requests_) {
                seen += request.path == path ? 1 : 0;
            }
            return seen >= count;
        });
    }

    static std::string listingPath(const std::string& repo, const std::string& folder) {
        return "/api/models/" + repo + "/tree/main" + (folder.empty() ? "" : "/" + folder);
    }
    static std::string filePath(const std::string& repo, const std::string& path) {
        return "/" + repo + "/resolve/main/" + path;
    }

    std::vector<Request> requests() const {
        const std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<std::string> requestPaths() const {
        const std::lock_guard lock(mutex_);
        std::vector<std::string> paths;
        for (const Request& request : requests_) {
            paths.push_back(request.path);
        }
        return paths;
    }

private:
    void answer(const httplib::Request& request, httplib::Response& response) {
        std::unique_lock lock(mutex_);
        Request logged{request.path, {}};
        for (const auto& [name, value] : request.headers) {
            logged.headers.emplace(name, value);
        }
        requests_.push_back(std::move(logged));
        // Notifies before the hold below, so a test can see that a request has arrived while its
        // answer is still pending.
        changed_.notify_all();
        // Waiting gives up the mutex, so setters and other requests carry on. Answers are looked
        // up afterwards, so content set during a hold is what gets served.
        changed_.wait(lock, [&] { return !held_.contains(request.path); });
        if (auto scripted = scripts_.find(request.path);
            scripted != scripts_.end() && !scripted->second.empty()) {
            response.status = scripted->second.front();
            scripted->second.pop_front();
            response.set_content("scripted", "text/plain");
            return;
        }
        if (const auto target = redirects_.find(request.path); target != redirects_.end()) {
            response.set_redirect(target->second, 302);
            return;
        }
        const auto body = bodies_.find(request.path);
        if (body == bodies_.end()) {
            response.status = 404;
            response.set_content("Entry not found", "text/plain");
            return;
        }
        if (auto cut = cutShort_.find(request.path); cut != cutShort_.end() && cut->second > 0) {
            --cut->second;
            // Copied because httplib calls the provider after this handler has returned and the
            // lock is gone. A 10-byte body announces 10 bytes and sends 5; a 5-byte body sends 2.
            const std::string half = body->second.substr(0, body->second.size() / 2);
            response.set_content_provider(body->second.size(), "application/octet-stream",
                                          [half](size_t offset, size_t, httplib::DataSink& sink) {
                                              // The result is always false, even after a
                                              // successful write, which makes httplib abandon the
                                              // response with the announced length unmet.
                                              return offset == 0 &&
                                                     sink.write(half.data(), half.size()) && false;
                                          });
            return;
        }
        const auto contentType = contentTypes_.find(request.path);
        response.set_content(body->second, contentType == contentTypes_.end()
                                               ? "application/octet-stream"
                                               : contentType->second);
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::set<std::string> held_;
    std::map<std::string, std::string> bodies_;
    std::map<std::string, std::string> contentTypes_;
    std::map<std::string, std::deque<int>> scripts_;
    std::map<std::string, std::string> redirects_;
    std::map<std::string, int> cutShort_;
    std::vector<Request> requests_;
    // Declared last so that it is destroyed first, while the mutex and maps its handlers use still
    // exist.
    dantrel::test::LoopbackHttpServer server_;
};

} // namespace kestrune::test
