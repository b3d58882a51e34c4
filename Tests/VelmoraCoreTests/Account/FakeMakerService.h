/*
 * Lets tests run a whole sign-in over real HTTP without leaving the machine. A start is stored
 * with its code, the token route looks that code up to check the verifier, and the tokens it hands
 * out are what the session route later accepts. The httplib server runs handlers on its own
 * threads while a test reads and configures the object, so mutex_ guards all the state they share.
 * Handlers call record before they take the lock, because record takes the same non-recursive
 * mutex.
 */
#pragma once

#include "Support/LoopbackHttpServer.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <httplib.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

// The maker's authentication service on 127.0.0.1, as a PKCE service
// behaves: the browser start records the challenge and the state and
// redirects (302) to the dantrel:// callback with a fresh code; the token
// route gives tokens only for a code it issued and a verifier whose S256
// digest is that code's challenge; the session route answers for an access
// token it issued. Every request is recorded.
class FakeMakerService {
public:
    // What the start redirects to.
    enum class Callback {
        // The default: the code just issued, together with the state the start sent.
        code,
        // error=access_denied, no code.
        accessDenied,
        // An empty error item before the code.
        emptyErrorAndCode,
        // A code with another state.
        wrongState,
        // A code without a state.
        missingState,
    };

    // One browser start, kept so that token can later find its code and compare the challenge in
    // its query.
    struct Start {
        // A repeated name keeps its last value here, while names lists every occurrence.
        std::map<std::string, std::string> query;
        // The query items' names in order.
        std::vector<std::string> names;
        // Set for every start, even when the chosen callback does not carry it.
        std::string code;
    };

    // A copy of the parts tests look at, since httplib's own request does not outlive the handler
    // call.
    struct Request {
        std::string method;
        std::string path;
        httplib::Headers headers;
        std::string body;

        // A body that is not valid JSON, or not an object, gives an empty object.
        QJsonObject json() const {
            return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
        }
        // httplib compares header names without regard to case, so "authorization" finds
        // "Authorization".
        std::optional<std::string> header(const std::string& name) const {
            const auto found = headers.find(name);
            return found == headers.end() ? std::nullopt : std::optional(found->second);
        }
    };

    static inline const QString email = QStringLiteral("new.user@example.com");
    static inline const QString displayName = QStringLiteral("New User");

    FakeMakerService() {
        // All routes are in place before the server starts, so no early request can miss its
        // handler. The handlers capture this, which stays valid because the mutex member makes the
        // object impossible to copy or move.
        httplib::Server& routes = server_.routes();
        routes.Get("/v1/auth/native/start",
                   [this](const auto& request, auto& response) { start(request, response); });
        routes.Post("/v1/auth/token",
                    [this](const auto& request, auto& response) { token(request, response); });
        routes.Get("/v1/auth/session",
                   [this](const auto& request, auto& response) { session(request, response); });
        routes.Post("/v1/auth/apple/native",
                    [this](const auto& request, auto& response) { apple(request, response); });
        // Logging out is only recorded: access tokens issued earlier still work on the session
        // route.
        routes.Post("/v1/auth/logout", [this](const auto& request, auto& response) {
            record(request);
            response.set_content("{}", "application/json");
        });
        server_.start();
    }

    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.port()); }
    QUrl baseURL() const { return QUrl(origin() + QStringLiteral("/")); }

    // Behaviour; set before the request it shapes.
    void setCallback(Callback callback) {
        locked([&] { callback_ = callback; });
    }
    // Applies only once the code and verifier have been accepted; a failed proof answers 400
    // whatever is set here. A status below 300 sends tokens, any other an error body.
    void setTokenStatus(int status) {
        locked([&] { tokenStatus_ = status; });
    }
    // Shapes the replies of the Apple route too, since both build them in answerTokens.
    void setTokenRepliesWithoutRefreshToken(bool without) {
        locked([&] { withoutRefreshToken_ = without; });
    }
    // Any value other than 200 turns the reply for a known token into an error with that status.
    void setSessionStatus(int status) {
        locked([&] { sessionStatus_ = status; });
    }
    void setAppleStatus(int status) {
        locked([&] { appleStatus_ = status; });
    }
    // The session reply's display name; none leaves the member out.
    void setSessionDisplayName(std::optional<QString> name) {
        locked([&] { sessionDisplayName_ = std::move(name); });
    }

    // Returns a copy, so the caller can read it without the lock while handlers go on appending.
    std::vector<Start> starts() const {
        const std::lock_guard lock(mutex_);
        return starts_;
    }
    // The path is compared without its query, so a start is found under "/v1/auth/native/start"
    // alone.
    std::vector<Request> requests(const std::string& path) const {
        const std::lock_guard lock(mutex_);
        std::vector<Request> matching;
        for (const Request& request : requests_) {
            if (request.path == path) {
                matching.push_back(request);
            }
        }
        return matching;
    }
    std::size_t requestCount() const {
        const std::lock_guard lock(mutex_);
        return requests_.size();
    }

    // The callback address the last start would have redirected to, with
    // its genuine code and state.
    QUrl genuineCallback() const {
        // Needs at least one earlier start that carried a state: back() is undefined on an empty
        // list, and at() throws when the state is missing.
        const std::lock_guard lock(mutex_);
        const Start& last = starts_.back();
        return QUrl(QStringLiteral("dantrel://auth/callback?code=%1&state=%2")
                        .arg(QString::fromStdString(last.code),
                             QString::fromStdString(last.query.at("state"))));
    }

    // A browser that does not follow the redirect: the address the start
    // redirects to (none when it does not redirect).
    static std::optional<QUrl> redirectOf(const QUrl& start) {
        // The httplib client does not follow redirects by default, which leaves the 302 and its
        // Location visible here.
        httplib::Client client(start.host().toStdString(), start.port());
        // The encoded forms keep an escaped ampersand inside a value from turning into a separator
        // on the way.
        const std::string target = start.path(QUrl::FullyEncoded).toStdString() + "?" +
                                   start.query(QUrl::FullyEncoded).toStdString();
        const httplib::Result result = client.Get(target);
        if (!result || result->status != 302 || !result->has_header("Location")) {
            return std::nullopt;
        }
        return QUrl(QString::fromStdString(result->get_header_value("Location")));
    }

    static QString challengeOf(const std::string& verifier) {
        return QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::fromStdString(verifier),
                                     QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }

private:
    // The change runs under the lock, so it must not call a method that locks again.
    template <typename Change>
    void locked(Change change) {
        const std::lock_guard lock(mutex_);
        change();
    }

    void record(const httplib::Request& request) {
        const std::lock_guard lock(mutex_);
        requests_.push_back({request.method, request.path, request.headers, request.body});
    }

    void start(const httplib::Request& request, httplib::Response& response) {
        record(request);
        const std::lock_guard lock(mutex_);
        Start start;
        // Takes everything after the first question mark, still escaped. Decoding happens per item
        // after the split, so "device%201%26x" arrives as the single value "device 1&x".
        const QUrlQuery query(QString::fromStdString(request.target).section(u'?', 1));
        for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
            start.names.push_back(name.toStdString());
            start.query[name.toStdString()] = value.toStdString();
        }
        // Counted before this start is stored: the first gets code-1, the second code-2. Nothing
        // is ever removed from starts_, so codes do not repeat.
        start.code = "code-" + std::to_string(starts_.size() + 1);
        const std::string state = start.query.count("state") ? start.query.at("state") : "";
        std::string location = "dantrel://auth/callback?";
        switch (callback_) {
        case Callback::code:
            location += "code=" + start.code + "&state=" + state;
            break;
        case Callback::accessDenied:
            location += "error=access_denied&state=" + state;
            break;
        case Callback::emptyErrorAndCode:
            location += "error=&code=" + start.code + "&state=" + state;
            break;
        case Callback::wrongState:
            location += "code=" + start.code + "&state=forged";
            break;
        case Callback::missingState:
            location += "code=" + start.code;
            break;
        }
        // Has to follow the switch, which still reads the code that is moved away here.
        starts_.push_back(std::move(start));
        response.set_redirect(location, 302);
    }

    void token(const httplib::Request& request, httplib::Response& response) {
        record(request);
        const std::lock_guard lock(mutex_);
        const QJsonObject body =
            QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
        const std::string code = body.value(QStringLiteral("code")).toString().toStdString();
        const std::string verifier =
            body.value(QStringLiteral("code_verifier")).toString().toStdString();
        // Points into starts_, which cannot grow and move its elements while the lock is held. It
        // stays null for an unknown or missing code.
        const Start* issued = nullptr;
        for (const Start& start : starts_) {
            issued = start.code == code ? &start : issued;
        }
        // The challenge is recomputed from the verifier, as the service never receives the
        // verifier at the start. A start without a challenge can never be proven.
        const bool proven =
            issued != nullptr && issued->query.count("code_challenge") &&
            challengeOf(verifier).toStdString() == issued->query.at("code_challenge");
        if (!proven) {
            response.status = 400;
            response.set_content(R"({"error":"invalid_grant"})", "application/json");
            return;
        }
        answerTokens(response, tokenStatus_);
    }

    // Checks no proof; the body is only recorded, and appleStatus_ alone decides the answer.
    void apple(const httplib::Request& request, httplib::Response& response) {
        record(request);
        const std::lock_guard lock(mutex_);
        answerTokens(response, appleStatus_);
    }

    // Called with the lock held.
    void answerTokens(httplib::Response& response, int status) {
        // Advances on refusals too: if the first call is refused, the next successful one hands
        // out access-2 and refresh-2.
        ++issuedTokens_;
        const std::string access = "access-" + std::to_string(issuedTokens_);
        accessTokens_.push_back(access);
        // The object stays open here so that the refresh token can be added; the closing brace
        // comes with the final reply.
        std::string reply = R"({"access_token":")" + access + R"(","expires_in":3600)";
        if (!withoutRefreshToken_) {
            reply += R"(,"refresh_token":"refresh-)" + std::to_string(issuedTokens_) + R"(")";
        }
        response.status = status;
        response.set_content(status < 300 ? reply + "}" : std::string(R"({"error":"refused"})"),
                             "application/json");
    }

    void session(const httplib::Request& request, httplib::Response& response) {
        record(request);
        const std::lock_guard lock(mutex_);
        const std::string authorization = request.get_header_value("Authorization");
        bool known = false;
        for (const std::string& access : accessTokens_) {
            // A missing header reads as an empty string, which matches no token because the
            // expected text starts with "Bearer ".
            known = known || authorization == "Bearer " + access;
        }
        if (!known || sessionStatus_ != 200) {
            // An unknown token gets 401 even when another status is configured, which applies to
            // known tokens only.
            response.status = known ? sessionStatus_ : 401;
            response.set_content(R"({"error":"no session"})", "application/json");
            return;
        }
        // The values go into the JSON unescaped, so the email and display name must hold no quotes
        // or backslashes.
        std::string user = R"({"user":{"id":"user-1","email":")" + email.toStdString() + R"(")";
        if (sessionDisplayName_) {
            user += R"(,"display_name":")" + sessionDisplayName_->toStdString() + R"(")";
        }
        response.set_content(user + "}}", "application/json");
    }

    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    Callback callback_ = Callback::code;
    int tokenStatus_ = 200;
    bool withoutRefreshToken_ = false;
    int sessionStatus_ = 200;
    int appleStatus_ = 200;
    std::optional<QString> sessionDisplayName_ = displayName;
    int issuedTokens_ = 0;
    std::vector<std::string> accessTokens_;
    std::vector<Start> starts_;
    std::vector<Request> requests_;
    // Last: stopped first, while the state its handlers use still exists.
    dantrel::test::LoopbackHttpServer server_;
};

} // namespace velmora::test
