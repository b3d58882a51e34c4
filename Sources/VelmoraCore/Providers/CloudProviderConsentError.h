#pragma once

#include "VelmoraCore/Providers/CloudProviderConsentContentType.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace velmora {

// Content was about to go to a cloud provider the user has not acknowledged
// for it. what() returns the user-facing description in UTF-8.
class CloudProviderConsentError : public std::runtime_error {
public:
    CloudProviderConsentError(QString providerName, CloudProviderConsentContentType contentType,
                              QStringList dataCategories);

    const QString& providerName() const noexcept { return providerName_; }
    CloudProviderConsentContentType contentType() const noexcept { return contentType_; }
    const QStringList& dataCategories() const noexcept { return dataCategories_; }

    // "<provider> needs your cloud consent before Dantrel can send <categories>
    // for <purpose>. Acknowledge this provider in Settings before trying
    // again."; no categories read "content".
    QString message() const;

    bool operator==(const CloudProviderConsentError& other) const {
        return providerName_ == other.providerName_ && contentType_ == other.contentType_ &&
               dataCategories_ == other.dataCategories_;
    }

private:
    QString providerName_;
    CloudProviderConsentContentType contentType_;
    QStringList dataCategories_;
};

} // namespace velmora
