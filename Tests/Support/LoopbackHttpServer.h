#pragma once

#include <httplib.h>

#include <thread>

namespace dantrel::test {

// A cpp-httplib server on 127.0.0.1 (or another loopback address) at a free port. Register routes
// on routes(), then start(): the server listens on a thread of its own until stop() or destruction.
class LoopbackHttpServer {
public:
    LoopbackHttpServer() = default;
    ~LoopbackHttpServer() { stop(); }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    httplib::Server& routes() { return server_; }

    // Returns once the server accepts connections.
    void start(const char* host = "127.0.0.1") {
        port_ = server_.bind_to_any_port(host);
        listener_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() does nothing to a server that is not running yet, and the
        // join would then wait for ever.
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
    }

    void stop() {
        if (listener_.joinable()) {
            server_.stop();
            listener_.join();
        }
    }

    int port() const { return port_; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread listener_;
};

} // namespace dantrel::test
