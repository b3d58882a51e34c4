/*
 * Checks the download helpers: fetching with a token, deciding which failures to try again,
 * rejecting HTML sent in place of JSON, making folders and clearing caches. Network tests run
 * against local servers, and a fixture points the hub address at one of them through the
 * environment. Environment variables and offline mode are process-wide state, so fixtures set them
 * up before a test and put them back after it. The retry and HTML rules are tested with tables of
 * inputs and expected answers.
 */
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "Kestrune/Shared/Download/BackoffSleeper.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Download/HubSession.h"
#include "Kestrune/Shared/Download/HuggingFaceDownloadError.h"
#include "Kestrune/Shared/Download/OfflineError.h"
#include "Kestrune/Shared/Download/URLError.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/LoopbackModelHub.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace kestrune {
namespace {

using test::EnvironmentOverride;
using test::LoopbackModelHub;
using testing::HasSubstr;

// The hub's address comes from REGISTRY_URL; no proxy or token variable is
// set unless a test sets one, and offline mode is off.
class DownloadUtilsTests : public testing::Test {
protected:
    // The members are built before this body runs, so savedOverride_ already holds the earlier
    // value when the override is cleared. With no override in the code, the address is taken from
    // REGISTRY_URL.
    DownloadUtilsTests() { ModelRegistry::restoreBaseURLOverride(std::nullopt); }
    ~DownloadUtilsTests() override {
        ModelRegistry::restoreBaseURLOverride(savedOverride_);
        // Resetting the flag here clears it even when a test returns early through FAIL or ASSERT.
        DownloadUtils::enforceOffline = false;
    }

    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    LoopbackModelHub hub_;
    // Takes its value from hub_, so hub_ has to stay declared above it; members are built in
    // declaration order.
    EnvironmentOverride registry_{"REGISTRY_URL", hub_.baseURL()};
    // No value means the variable is absent during the test, which keeps settings on the
    // developer's machine from changing the result.
    EnvironmentOverride modelRegistry_{"MODEL_REGISTRY_URL", std::nullopt};
    EnvironmentOverride httpsProxy_{"https_proxy", std::nullopt};
    EnvironmentOverride httpProxy_{"http_proxy", std::nullopt};
    EnvironmentOverride upperHttpsProxy_{"HTTPS_PROXY", std::nullopt};
    EnvironmentOverride upperHttpProxy_{"HTTP_PROXY", std::nullopt};
    EnvironmentOverride allProxy_{"ALL_PROXY", std::nullopt};
    EnvironmentOverride token_{"HF_TOKEN", std::nullopt};
    EnvironmentOverride hubToken_{"HUGGING_FACE_HUB_TOKEN", std::nullopt};
    EnvironmentOverride apiToken_{"HUGGINGFACEHUB_API_TOKEN", std::nullopt};
};

TEST_F(DownloadUtilsTests, TheFirstTokenVariablePresentIsSentEvenWhenEmpty) {
    struct Case {
        std::optional<std::string> hfToken;
        std::optional<std::string> hubToken;
        std::optional<std::string> apiToken;
        std::optional<std::string> expectedHeader;
    };
    // HF_TOKEN comes first, then HUGGING_FACE_HUB_TOKEN, then HUGGINGFACEHUB_API_TOKEN. What
    // counts is being set, not being filled: in the third row an empty HF_TOKEN wins over "second"
    // and a header with no token is sent.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"first", "second", "third", "Bearer first"},
        // The server's parser drops the blank that ends "Bearer ".
        {"", "second", std::nullopt, "Bearer"},
        {std::nullopt, "second", "third", "Bearer second"},
        {std::nullopt, std::nullopt, "third", "Bearer third"},
    };
    hub_.setBody("/echo", "{}");
    for (const Case& entry : cases) {
        const EnvironmentOverride hf("HF_TOKEN", entry.hfToken);
        const EnvironmentOverride hubToken("HUGGING_FACE_HUB_TOKEN", entry.hubToken);
        const EnvironmentOverride apiToken("HUGGINGFACEHUB_API_TOKEN", entry.apiToken);
        const HubResponse response = DownloadUtils::fetchWithAuth(hub_.baseURL() + "/echo");
        EXPECT_EQ(response.statusCode, 200);
        EXPECT_EQ(response.body, "{}");
        const LoopbackModelHub::Request request = hub_.requests().back();
        if (entry.expectedHeader) {
            EXPECT_EQ(request.header("Authorization"), *entry.expectedHeader);
        } else {
            EXPECT_FALSE(request.hasHeader("Authorization"));
        }
    }
}

TEST_F(DownloadUtilsTests, StatusesAreLeftToTheCaller) {
    // A 503 or 404 comes back as an ordinary response instead of an exception, so callers have to
    // check statusCode themselves.
    hub_.script("/busy", {503});
    EXPECT_EQ(DownloadUtils::fetchWithAuth(hub_.baseURL() + "/busy").statusCode, 503);
    EXPECT_EQ(DownloadUtils::fetchWithAuth(hub_.baseURL() + "/missing").statusCode, 404);
}

TEST_F(DownloadUtilsTests, TheTokenStaysWithTheHubAcrossARedirectToAnotherHost) {
    dantrel::test::LoopbackHttpServer other;
    // Has three states: no value means the second server was never reached, which must not pass
    // for a missing header.
    std::optional<bool> otherSawAuthorization;
    other.routes().Get("/file", [&](const httplib::Request& request, httplib::Response& response) {
        otherSawAuthorization = request.has_header("Authorization");
        response.set_content("moved body", "text/plain");
    });
    // The second server listens on another loopback address, so the redirect changes the host and
    // not just the port.
    other.start("127.0.0.2");
    hub_.redirect("/file", "http://127.0.0.2:" + std::to_string(other.port()) + "/file");
    const EnvironmentOverride token("HF_TOKEN", "secret-token");

    const HubResponse response = DownloadUtils::fetchWithAuth(hub_.baseURL() + "/file");

    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, "moved body");
    EXPECT_EQ(hub_.requests().front().header("Authorization"), "Bearer secret-token");
    ASSERT_TRUE(otherSawAuthorization.has_value());
    EXPECT_FALSE(*otherSawAuthorization);
}

TEST_F(DownloadUtilsTests, AddressesOffTheHubGetNoToken) {
    const EnvironmentOverride token("HF_TOKEN", "secret-token");
    // The token is set, but the registry now names a different host than the test server, so the
    // request goes to an address the token isn't meant for. The .invalid name never has to
    // resolve, as nothing is fetched from it.
    const EnvironmentOverride registry("REGISTRY_URL", "http://hub.invalid");
    hub_.setBody("/plain", "x");
    EXPECT_EQ(DownloadUtils::fetchWithAuth(hub_.baseURL() + "/plain").statusCode, 200);
    EXPECT_FALSE(hub_.requests().back().hasHeader("Authorization"));
}

TEST_F(DownloadUtilsTests, ARedirectLoopEndsAsTooManyRedirects) {
    // The path redirects to itself, so following it never reaches a body. The failure has its own
    // code and is not tried again, since another attempt would go round the same loop.
    hub_.redirect("/loop", hub_.baseURL() + "/loop");
    try {
        DownloadUtils::fetchWithAuth(hub_.baseURL() + "/loop");
        FAIL() << "a redirect loop must fail";
    } catch (const URLError& error) {
        EXPECT_EQ(error.code(), URLError::Code::httpTooManyRedirects);
        EXPECT_FALSE(DownloadUtils::isRetryableDownloadError(std::current_exception()));
    }
}

TEST_F(DownloadUtilsTests, OfflineModeBlocksFetchingBeforeAnyRequest) {
    DownloadUtils::enforceOffline = true;
    const std::string url = hub_.baseURL() + "/echo";
    try {
        DownloadUtils::fetchWithAuth(url);
        FAIL() << "offline mode must block the fetch";
    } catch (const OfflineError& error) {
        EXPECT_EQ(error.kind(), OfflineError::Kind::networkDisabled);
        EXPECT_STREQ(error.what(),
                     ("Kestrune offline mode: fetchWithAuth(" + url + ") blocked").c_str());
    }
    EXPECT_TRUE(hub_.requests().empty());
}

TEST_F(DownloadUtilsTests, AStopRequestEndsATransferWithCancellation) {
    dantrel::test::LoopbackHttpServer server;
    server.routes().Get("/endless", [](const httplib::Request&, httplib::Response& response) {
        // The provider has no end: it writes 4,096 bytes whenever it is asked, so the transfer
        // can't finish by itself and has to be stopped.
        response.set_chunked_content_provider("application/octet-stream",
                                              [](size_t, httplib::DataSink& sink) {
                                                  const std::string chunk(4096, 'x');
                                                  return sink.write(chunk.data(), chunk.size());
                                              });
    });
    server.start();
    const std::filesystem::path file = test::temporaryTestFolder("endless.bin");
    std::stop_source stop;
    const HubRequest request = DownloadUtils::authenticatedRequest(
        "http://127.0.0.1:" + std::to_string(server.port()) + "/endless");
    const HubSession::ByteProgress onProgress = [&](std::int64_t written, std::int64_t) {
        // Waits for more than 100,000 bytes so that the stop arrives in the middle of the transfer
        // and not before it begins.
        if (written > 100'000) {
            stop.request_stop();
        }
    };
    EXPECT_THROW(HubSession::shared().download(request, file, onProgress, stop.get_token()),
                 CancellationError);
    std::filesystem::remove(file);
}

TEST(DownloadUtilsBackoff, AStopRequestEndsTheWaitWithCancellation) {
    std::stop_source stop;
    // The stop is requested before the wait starts, so the sleeper has to notice it at once. One
    // minute leaves room for a slow machine and is still far below the hour asked for.
    stop.request_stop();
    const BackoffSleeper sleeper = realBackoffSleeper();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(sleeper(std::chrono::hours(1), stop.get_token()), CancellationError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));
}

TEST(DownloadUtilsValidation, HtmlBodiesAreRejectedWithASnippet) {
    struct Case {
        std::string body;
        bool isHTML;
    };
    // Only the text is examined, not its structure: a doctype inside a valid JSON string is enough
    // for rejection. Leading blank lines don't hide a page. Bytes that are not valid UTF-8 pass
    // even with a tag after them, and so does an empty body, so passing this check does not mean
    // that the body is JSON.
    const Case cases[] = {
        {"[]", false},
        {"{\"path\": \"a.json\"}", false},
        {"\n\n  <html><body>busy</body></html>", true},
        {"{\"note\": \"<!DOCTYPE HTML>\"}", true},
        {std::string("\xff\xfe<html>", 8), false},
        {"", false},
    };
    for (const Case& entry : cases) {
        if (entry.isHTML) {
            EXPECT_THROW(DownloadUtils::validateJSONResponse(entry.body, "tree"),
                         HuggingFaceDownloadError)
                << entry.body;
        } else {
            EXPECT_NO_THROW(DownloadUtils::validateJSONResponse(entry.body, "tree")) << entry.body;
        }
    }
}

TEST(DownloadUtilsValidation, TheSnippetHoldsTheFirstHundredUserPerceivedCharacters) {
    // Each "e" with a combining acute accent is one character of three bytes.
    std::string page = "<p>";
    // Makes 123 characters in 363 bytes, so a cut by bytes or by code points would give a
    // different result.
    for (int index = 0; index < 120; ++index) {
        page += "e\xcc\x81";
    }
    try {
        DownloadUtils::validateJSONResponse("  " + page + "\n", "Encoder.mlmodelc");
        FAIL() << "an HTML page must be rejected";
    } catch (const HuggingFaceDownloadError& error) {
        EXPECT_EQ(error.kind(), HuggingFaceDownloadError::Kind::htmlErrorResponse);
        std::string expected = "<p>";
        // The tag's three characters and 97 accented letters make 100. The two blanks before the
        // page are not counted.
        for (int index = 0; index < 97; ++index) {
            expected += "e\xcc\x81";
        }
        EXPECT_EQ(error.snippet(), expected);
        EXPECT_EQ(std::string(error.what()),
                  "HuggingFace returned HTML instead of JSON for Encoder.mlmodelc (rate limit or "
                  "server issue): " +
                      expected);
    }
}

TEST(DownloadUtilsRetryRule, OnlyPassingFailuresAreRetried) {
    // Builds the nested form of a failed file download: the status sits in the inner error, so the
    // retry rule has to look inside downloadFailed to find it.
    const auto httpFailure = [](int status) {
        return std::make_exception_ptr(HuggingFaceDownloadError::downloadFailed(
            "a.bin", std::make_exception_ptr(PlatformError("HTTP", status, "HTTP error"))));
    };
    struct Case {
        std::exception_ptr error;
        bool retryable;
    };
    // Lost connections, timeouts, refused connections, rate limits and server statuses from 500 to
    // 599 are tried again; 600 is just past that range. Cancellation is refused in both its forms,
    // since a retry would undo the caller's stop, and a full disk or offline mode would not change
    // by asking again.
    const Case cases[] = {
        {std::make_exception_ptr(URLError(URLError::Code::networkConnectionLost, "lost")), true},
        {std::make_exception_ptr(URLError(URLError::Code::timedOut, "slow")), true},
        {std::make_exception_ptr(URLError(URLError::Code::cannotConnectToHost, "refused")), true},
        {std::make_exception_ptr(URLError(URLError::Code::badServerResponse, "bad")), false},
        {std::make_exception_ptr(URLError(URLError::Code::cancelled, "cancelled")), false},
        {std::make_exception_ptr(HuggingFaceDownloadError::rateLimited(429, "slow down")), true},
        {httpFailure(503), true},
        {httpFailure(500), true},
        {httpFailure(599), true},
        {httpFailure(404), false},
        {httpFailure(600), false},
        {std::make_exception_ptr(HuggingFaceDownloadError::modelNotFound("a.bin")), false},
        {std::make_exception_ptr(HuggingFaceDownloadError::invalidResponse()), false},
        {std::make_exception_ptr(OfflineError::networkDisabled("x")), false},
        {std::make_exception_ptr(CancellationError()), false},
        {std::make_exception_ptr(std::filesystem::filesystem_error(
             "full", std::make_error_code(std::errc::no_space_on_device))),
         false},
    };
    // Exception pointers have no readable text, so a failure is reported by its row number.
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        EXPECT_EQ(DownloadUtils::isRetryableDownloadError(cases[index].error),
                  cases[index].retryable)
            << "case " << index;
    }
}

TEST(DownloadUtilsErrors, DescriptionsNameWhatFailed) {
    // The errors are temporaries, but they live until the whole comparison has been evaluated, so
    // the pointer from what() is still valid while it is read.
    EXPECT_STREQ(
        HuggingFaceDownloadError::rateLimited(429, "Rate limited while listing files").what(),
        "Hugging Face rate limit encountered: Rate limited while listing files");
    EXPECT_STREQ(HuggingFaceDownloadError::modelNotFound("vocab.json").what(),
                 "Model file not found: vocab.json");
    EXPECT_STREQ(HuggingFaceDownloadError::downloadFailed(
                     "a.bin", std::make_exception_ptr(PlatformError("HTTP", 404, "HTTP 404")))
                     .what(),
                 "Failed to download a.bin: HTTP 404");
    EXPECT_STREQ(OfflineError::modelMissing("parakeet", {"A.mlmodelc", "b.json"}).what(),
                 "Kestrune offline mode: required models missing for parakeet: A.mlmodelc, b.json");
}

class CreateDirectoryRobustlyTests : public testing::Test {
protected:
    CreateDirectoryRobustlyTests() { std::filesystem::create_directories(root_); }
    ~CreateDirectoryRobustlyTests() override { std::filesystem::remove_all(root_); }

    static void writeFile(const std::filesystem::path& path) { std::ofstream(path) << "stray"; }

    const std::filesystem::path root_ = test::temporaryTestFolder("cache");
};

TEST_F(CreateDirectoryRobustlyTests, AFileInTheWayInsideTheRepositoryIsReplaced) {
    // The sink must be in place before the call, or the message about the removed file would be
    // missed.
    const auto logs = test::RecordingLogSink::install();
    const std::filesystem::path repository = root_ / "repo";
    std::filesystem::create_directories(repository);
    writeFile(repository / "Encoder.mlmodelc");

    // A plain file has the name of the folder that weights needs as its parent. It lies inside the
    // repository, so it is deleted and a folder takes its place.
    DownloadUtils::createDirectoryRobustly(repository / "Encoder.mlmodelc" / "weights", repository);

    EXPECT_TRUE(std::filesystem::is_directory(repository / "Encoder.mlmodelc" / "weights"));
    EXPECT_THAT(logs.sink().messages("DownloadUtils"),
                testing::Contains("Removing file blocking directory creation: " +
                                  (repository / "Encoder.mlmodelc").string()));
}

TEST_F(CreateDirectoryRobustlyTests, AFileInTheWayOutsideTheRepositoryStays) {
    // This time the file blocks the repository's own parent. It is outside the folder passed as
    // the second argument, so it must survive, and the file system's error reaches the caller.
    writeFile(root_ / "models");
    const std::filesystem::path repository = root_ / "models" / "repo";

    EXPECT_THROW(
        DownloadUtils::createDirectoryRobustly(repository / "Encoder.mlmodelc", repository),
        std::filesystem::filesystem_error);

    EXPECT_TRUE(std::filesystem::is_regular_file(root_ / "models"));
}

TEST_F(CreateDirectoryRobustlyTests, MissingFoldersAreCreatedAndExistingOnesKept) {
    const std::filesystem::path repository = root_ / "repo";
    // Part of the path is there already, with a file in it; only a and b have to be added.
    std::filesystem::create_directories(repository / "kept");
    writeFile(repository / "kept" / "file.txt");

    DownloadUtils::createDirectoryRobustly(repository / "kept" / "a" / "b", repository);

    EXPECT_TRUE(std::filesystem::is_directory(repository / "kept" / "a" / "b"));
    EXPECT_TRUE(std::filesystem::is_regular_file(repository / "kept" / "file.txt"));
}

// The user's data and cache folders point into a temporary folder.
class ClearAllModelCachesTests : public testing::Test {
protected:
    ~ClearAllModelCachesTests() override { std::filesystem::remove_all(root_); }

    static void writeFile(const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "cached";
    }

    // Declared before the two overrides because they build their paths from it.
    const std::filesystem::path root_ = test::temporaryTestFolder("home");
    EnvironmentOverride dataHome_{"XDG_DATA_HOME", (root_ / "data").string()};
    EnvironmentOverride cacheHome_{"XDG_CACHE_HOME", (root_ / "cache").string()};
};

TEST_F(ClearAllModelCachesTests, RemovesTheModelsAndAssetCachesAndNothingBeside) {
    writeFile(root_ / "data" / "Kestrune" / "Models" / "parakeet" / "Encoder.mlmodelc" /
              "model.pt");
    // The two files that must survive sit right beside the folders to be removed. On the data side
    // only Models below Kestrune goes, while on the cache side the whole kestrune folder does.
    writeFile(root_ / "data" / "Kestrune" / "settings.json");
    writeFile(root_ / "cache" / "kestrune" / "voices" / "voice.bin");
    writeFile(root_ / "cache" / "other-program" / "cache.bin");
    const auto logs = test::RecordingLogSink::install();

    DownloadUtils::clearAllModelCaches();

    EXPECT_FALSE(std::filesystem::exists(root_ / "data" / "Kestrune" / "Models"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "cache" / "kestrune"));
    EXPECT_TRUE(std::filesystem::is_regular_file(root_ / "data" / "Kestrune" / "settings.json"));
    EXPECT_TRUE(std::filesystem::is_regular_file(root_ / "cache" / "other-program" / "cache.bin"));
    EXPECT_THAT(logs.sink().messages("DownloadUtils"),
                testing::Contains("All model caches cleared"));
}

TEST_F(ClearAllModelCachesTests, MissingCachesAreNoFailure) {
    // Clearing must not create the folders it looks for, so they are checked to be absent
    // afterwards as well.
    EXPECT_NO_THROW(DownloadUtils::clearAllModelCaches());
    EXPECT_FALSE(std::filesystem::exists(root_ / "data" / "Kestrune" / "Models"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "cache" / "kestrune"));
}

} // namespace
} // namespace kestrune
