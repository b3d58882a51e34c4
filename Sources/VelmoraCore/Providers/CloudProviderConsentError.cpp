/*
 * Builds the user-facing consent message from provider name, content type and categories, once for
 * the exception's what() and again on each message() call, through the same describe helper so
 * that the two texts agree.
 */
#include "CloudProviderConsentError.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Support/ListTextSupport.h"

#include <utility>

namespace velmora {
namespace {

QString describe(const QString& providerName, CloudProviderConsentContentType contentType,
                 const QStringList& dataCategories) {
    // An empty list reads as "content", so the sentence stays whole: "can send content for cloud
    // transcription".
    const QString categories = dataCategories.isEmpty() ? QStringLiteral("content")
                                                        : ListTextSupport::joined(dataCategories);
    return providerName + QStringLiteral(" needs your cloud consent before ") +
           AppBranding::displayName + QStringLiteral(" can send ") + categories +
           QStringLiteral(" for ") + processingPurpose(contentType) +
           QStringLiteral(". Acknowledge this provider in Settings before trying again.");
}

} // namespace

// The base class is initialised before the members, so describe reads the arguments before
// std::move hands them on.
CloudProviderConsentError::CloudProviderConsentError(QString providerName,
                                                     CloudProviderConsentContentType contentType,
                                                     QStringList dataCategories)
    : std::runtime_error(describe(providerName, contentType, dataCategories).toStdString())
    , providerName_(std::move(providerName))
    , contentType_(contentType)
    , dataCategories_(std::move(dataCategories)) {}

QString CloudProviderConsentError::message() const {
    return describe(providerName_, contentType_, dataCategories_);
}

} // namespace velmora
