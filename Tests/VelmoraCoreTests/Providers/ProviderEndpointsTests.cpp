/*
 * Checks the table of provider hosts twice, once with its defaults and once with the cloud hosts
 * replaced by a single origin. Both tests look hosts up through AIProvider and CloudProvider and
 * read two of the table's members directly.
 */
#include "VelmoraCore/Providers/AIProvider.h"
#include "VelmoraCore/Providers/CloudProvider.h"
#include "VelmoraCore/Providers/ProviderEndpoints.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ProviderEndpointsTests, DefaultsAreThePublicHTTPSHosts) {
    const ProviderEndpoints endpoints;
    for (const AIProvider provider : allAIProviders) {
        if (provider == AIProvider::ollama) {
            // The local server's address is a user setting, not part of the table.
            EXPECT_EQ(endpoints.host(provider), QString());
            continue;
        }
        // An empty host fails here too, so a cloud provider without an entry is noticed.
        EXPECT_TRUE(endpoints.host(provider).startsWith(QStringLiteral("https://")))
            << toRawValue(provider).toStdString();
    }
    EXPECT_EQ(endpoints.host(CloudProvider::openAI), QStringLiteral("https://api.openai.com"));
    EXPECT_EQ(endpoints.host(CloudProvider::groq), QStringLiteral("https://api.groq.com"));
    EXPECT_EQ(endpoints.host(CloudProvider::deepgram), QStringLiteral("https://api.deepgram.com"));
    EXPECT_EQ(endpoints.together, QStringLiteral("https://api.together.xyz"));
    EXPECT_EQ(endpoints.assemblyAI, QStringLiteral("https://api.assemblyai.com"));
}

TEST(ProviderEndpointsTests, AllAtPointsEveryCloudProviderAtOneOrigin) {
    const QString origin = QStringLiteral("http://127.0.0.1:18080");
    const ProviderEndpoints endpoints = ProviderEndpoints::allAt(origin);
    for (const AIProvider provider : allAIProviders) {
        if (provider != AIProvider::ollama) {
            // The origin has to come back unchanged, with its plain http scheme and its port.
            EXPECT_EQ(endpoints.host(provider), origin) << toRawValue(provider).toStdString();
        }
    }
    for (const CloudProvider provider : allCloudProviders) {
        EXPECT_EQ(endpoints.host(provider), origin) << toRawValue(provider).toStdString();
    }
    // These two are compared as members, so allAt has to fill them as well as whatever host()
    // reads.
    EXPECT_EQ(endpoints.together, origin);
    EXPECT_EQ(endpoints.assemblyAI, origin);
}

} // namespace
} // namespace velmora
