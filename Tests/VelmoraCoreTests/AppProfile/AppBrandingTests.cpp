/*
 * Pins the product names, bundle identifiers and support addresses that AppBranding hands out, so
 * a change to one of them has to be made here too.
 */
#include "VelmoraCore/AppProfile/AppBranding.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AppBrandingTests, NamesAndIdentifiers) {
    EXPECT_EQ(AppBranding::displayName, "Dantrel");
    EXPECT_EQ(AppBranding::appStoreDisplayName, "Dantrel");
    EXPECT_EQ(AppBranding::directDisplayName, "Dantrel");
    EXPECT_EQ(AppBranding::directEditionDisplayName, "Dantrel Direct");
    EXPECT_EQ(AppBranding::bundleIdentifier, "com.dantrel.direct");
    // The general identifier is the direct edition's; the App Store edition has its own.
    EXPECT_EQ(AppBranding::directBundleIdentifier, AppBranding::bundleIdentifier);
    EXPECT_EQ(AppBranding::appStoreBundleIdentifier, "com.dantrel.app");
}

TEST(AppBrandingTests, SupportPagesLiveOnTheWebsite) {
    const QUrl website = AppBranding::websiteURL();
    ASSERT_TRUE(website.isValid());
    EXPECT_EQ(website.scheme(), "https");

    const QUrl support = AppBranding::supportURL();
    // Hosts are compared with the website's, so the pages have to move together with it.
    EXPECT_EQ(support.host(), website.host());
    EXPECT_EQ(support.scheme(), "https");
    EXPECT_EQ(support.path(), "/support");
    EXPECT_FALSE(support.hasFragment());

    const QUrl paste = AppBranding::pasteTroubleshootingURL();
    EXPECT_EQ(paste.host(), website.host());
    // QUrl keeps the fragment apart from the path, so both support links share /support.
    EXPECT_EQ(paste.path(), "/support");
    EXPECT_EQ(paste.fragment(), "paste-reliability");
}

} // namespace
} // namespace velmora
