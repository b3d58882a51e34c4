/*
 * Pins down how the registry picks its base address, builds download and API addresses from it,
 * and reads proxy settings from the environment. The fixture first clears the process-wide state,
 * then each test sets variables through scoped guards and calls the static functions, which see
 * the environment as it is at that moment. The order of precedence that emerges is override,
 * REGISTRY_URL, MODEL_REGISTRY_URL, public hub. The proxy tests also install a recording log sink
 * before the call, because rejected and accepted proxies are reported through log messages as well
 * as the result.
 */
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Support/FileDescriptorCapture.h"
#include "Support/RecordingLogSink.h"
#include "Support/ScopedEnvironmentVariable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

namespace kestrune {
namespace {

using dantrel::test::FileDescriptorCapture;
using dantrel::test::ScopedEnvironmentVariable;
using test::RecordingLogSink;
using testing::ElementsAre;
using testing::IsEmpty;

// Every test starts with none of the registry's variables set and without a
// base-address override, and leaves the process's override as it was.
class ModelRegistryTests : public testing::Test {
protected:
    // Runs after all members are initialized, so the old override has already been saved when this
    // clears it.
    ModelRegistryTests() { ModelRegistry::restoreBaseURLOverride(std::nullopt); }
    // The body runs before the members are destroyed, so savedOverride_ is still alive here; the
    // environment guards put their variables back afterwards.
    ~ModelRegistryTests() override { ModelRegistry::restoreBaseURLOverride(savedOverride_); }

    // Must be read in a member initializer, not in the constructor body after the reset, or the
    // value to restore would already be lost.
    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    // The guards keep settings on the developer's machine from leaking into the expectations. A
    // test may nest a second guard for the same name, which then ends before this one.
    ScopedEnvironmentVariable registry_{"REGISTRY_URL", std::nullopt};
    ScopedEnvironmentVariable modelRegistry_{"MODEL_REGISTRY_URL", std::nullopt};
    ScopedEnvironmentVariable httpsProxy_{"https_proxy", std::nullopt};
    ScopedEnvironmentVariable httpProxy_{"http_proxy", std::nullopt};
    ScopedEnvironmentVariable upperHttpsProxy_{"HTTPS_PROXY", std::nullopt};
    // The upper-case names are cleared too, so that the test of them starts from a known state.
    ScopedEnvironmentVariable upperHttpProxy_{"HTTP_PROXY", std::nullopt};
};

TEST_F(ModelRegistryTests, BaseComesFromTheFirstVariableSetElseThePublicHub) {
    EXPECT_EQ(ModelRegistry::baseURL(), "https://huggingface.co");
    {
        const ScopedEnvironmentVariable model("MODEL_REGISTRY_URL", "http://127.0.0.1:9/models");
        EXPECT_EQ(ModelRegistry::baseURL(), "http://127.0.0.1:9/models");
        // MODEL_REGISTRY_URL is still set at this point, so the changed result proves that
        // REGISTRY_URL takes precedence rather than merely being read.
        const ScopedEnvironmentVariable registry("REGISTRY_URL", "http://127.0.0.1:8/");
        EXPECT_EQ(ModelRegistry::baseURL(), "http://127.0.0.1:8/");
    }
    const ScopedEnvironmentVariable empty("REGISTRY_URL", "");
    EXPECT_EQ(ModelRegistry::baseURL(), "");
}

// Download addresses insert "/resolve/main/" between repository and file, while the API forms
// append the caller's path directly, so there the caller supplies "tree/main" itself. Dataset
// forms differ from model forms by a "datasets" segment, and in the API forms it takes the place
// of "models".
TEST_F(ModelRegistryTests, AddressesJoinTheBaseRepositoryAndPathAsText) {
    const ScopedEnvironmentVariable registry("REGISTRY_URL", "http://127.0.0.1:8080");
    EXPECT_EQ(ModelRegistry::resolveModel("owner/name", "a/b.bin"),
              "http://127.0.0.1:8080/owner/name/resolve/main/a/b.bin");
    EXPECT_EQ(ModelRegistry::resolveDataset("owner/name", "a/b.bin"),
              "http://127.0.0.1:8080/datasets/owner/name/resolve/main/a/b.bin");
    EXPECT_EQ(ModelRegistry::apiModels("owner/name", "tree/main/x"),
              "http://127.0.0.1:8080/api/models/owner/name/tree/main/x");
    EXPECT_EQ(ModelRegistry::apiDatasets("owner/name", "tree/main"),
              "http://127.0.0.1:8080/api/datasets/owner/name/tree/main");
    EXPECT_EQ(ModelRegistry::resolveDatasetBase("owner/name"),
              "http://127.0.0.1:8080/datasets/owner/name/resolve/main");
}

// The joining slash is added without looking at the base, so a base ending in "/" gives
// "8080//owner". A base should therefore be configured without a trailing slash if a single one is
// wanted.
TEST_F(ModelRegistryTests, TrailingSlashOfTheBaseIsKept) {
    const ScopedEnvironmentVariable registry("REGISTRY_URL", "http://127.0.0.1:8080/");
    EXPECT_EQ(ModelRegistry::resolveModel("owner/name", "f.json"),
              "http://127.0.0.1:8080//owner/name/resolve/main/f.json");
}

// Joining happens before parsing, so the error carries the whole joined address and not just the
// bad part. The rows include a base without a scheme, a raw space in the file name, which is not
// percent-encoded for the caller, and an IPv6 bracket that is never closed.
TEST_F(ModelRegistryTests, UnparsableAddressThrowsWithTheText) {
    struct Case {
        const char* base;
        const char* path;
        const char* text;
    };
    const Case cases[] = {
        {"", "f.json", "/owner/name/resolve/main/f.json"},
        {"127.0.0.1:8080", "f.json", "127.0.0.1:8080/owner/name/resolve/main/f.json"},
        {"http://127.0.0.1:8080", "a b.json",
         "http://127.0.0.1:8080/owner/name/resolve/main/a b.json"},
        {"http://[::1", "f.json", "http://[::1/owner/name/resolve/main/f.json"},
    };
    for (const Case& c : cases) {
        const ScopedEnvironmentVariable registry("REGISTRY_URL", c.base);
        try {
            ModelRegistry::resolveModel("owner/name", c.path);
            // Without this line a call that returned normally would skip the catch block and the
            // case would pass unnoticed.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const ModelRegistry::Error& error) {
            EXPECT_EQ(error.errorCase(), ModelRegistryError::Case::invalidURL);
            EXPECT_EQ(error.text(), c.text);
            EXPECT_EQ(std::string(error.what()),
                      std::string("Invalid URL construction: ") + c.text);
        }
    }
}

TEST_F(ModelRegistryTests, ProxiesNeedSchemeHostAndPort) {
    const auto recording = RecordingLogSink::install();
    const ScopedEnvironmentVariable https("https_proxy", "http://proxy.internal:3128");
    const ScopedEnvironmentVariable http("http_proxy", "http://127.0.0.1:8888/");
    EXPECT_EQ(ModelRegistry::configureProxySettings(),
              (ProxySettings{.https = ProxySettings::Endpoint{"proxy.internal", 3128},
                             .http = ProxySettings::Endpoint{"127.0.0.1", 8888}}));
    EXPECT_THAT(recording.sink().messages(LoggerCategories::modelRegistry),
                ElementsAre("Configured HTTPS proxy: proxy.internal:3128",
                            "Configured HTTP proxy: 127.0.0.1:8888"));
}

TEST_F(ModelRegistryTests, ProxyWithoutPortOrSchemeIsIgnoredWithAWarning) {
    const auto recording = RecordingLogSink::install();
    // Captures the real standard error next to the recording sink, to check that the warning also
    // reaches the terminal in its full format with level and category.
    FileDescriptorCapture standardError(STDERR_FILENO);
    {
        // This address has a scheme and host but no port, and the next has a host and port but no
        // scheme. With neither usable the result is nullopt, not a settings object with two empty
        // endpoints.
        const ScopedEnvironmentVariable https("https_proxy", "http://proxy.internal");
        const ScopedEnvironmentVariable http("http_proxy", "proxy.internal:3128");
        EXPECT_EQ(ModelRegistry::configureProxySettings(), std::nullopt);
    }
    // HTTP is set before HTTPS here, yet the HTTPS message still comes first. One bad address does
    // not discard the other: the HTTP endpoint is kept and only the HTTPS one stays empty.
    const ScopedEnvironmentVariable http("http_proxy", "http://127.0.0.1:8888");
    const ScopedEnvironmentVariable https("https_proxy", "not a url");
    EXPECT_EQ(
        ModelRegistry::configureProxySettings(),
        (ProxySettings{.https = std::nullopt, .http = ProxySettings::Endpoint{"127.0.0.1", 8888}}));
    const std::string written = standardError.takeText();

    EXPECT_THAT(recording.sink().messages(LoggerCategories::modelRegistry),
                ElementsAre("Invalid HTTPS proxy URL: http://proxy.internal",
                            "Invalid HTTP proxy URL: proxy.internal:3128",
                            "Invalid HTTPS proxy URL: not a url",
                            "Configured HTTP proxy: 127.0.0.1:8888"));
    EXPECT_NE(written.find("[WARN] [Kestrune.ModelRegistry] Invalid HTTP proxy URL: "
                           "proxy.internal:3128\n"),
              std::string::npos)
        << written;
}

// Environment names are case-sensitive on POSIX systems, so these are different variables from the
// lower-case ones, and well-formed addresses in them have no effect.
TEST_F(ModelRegistryTests, UpperCaseProxyVariablesAreNotRead) {
    const ScopedEnvironmentVariable https("HTTPS_PROXY", "http://proxy.internal:3128");
    const ScopedEnvironmentVariable http("HTTP_PROXY", "http://proxy.internal:3128");
    EXPECT_EQ(ModelRegistry::configureProxySettings(), std::nullopt);
}

// Both variables hold usable addresses, so port 7 can only come from the override. The second
// check shows that address building goes through the same choice. The override outlives this test
// body and is undone by the fixture's destructor.
TEST_F(ModelRegistryTests, OverrideWinsOverBothVariables) {
    const ScopedEnvironmentVariable registry("REGISTRY_URL", "http://127.0.0.1:8");
    const ScopedEnvironmentVariable model("MODEL_REGISTRY_URL", "http://127.0.0.1:9");
    ModelRegistry::setBaseURL("http://127.0.0.1:7");
    EXPECT_EQ(ModelRegistry::baseURL(), "http://127.0.0.1:7");
    EXPECT_EQ(ModelRegistry::apiModels("o/n", "x"), "http://127.0.0.1:7/api/models/o/n/x");
}

} // namespace
} // namespace kestrune
