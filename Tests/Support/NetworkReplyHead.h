#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace dantrel::test {

// Whether a reply of the access manager still running has its status line
// and headers. Once it has, the client has noted every bit of progress the
// server sent up to the head, so a body the server then holds back leaves
// the client idle from this moment: a manual clock moved after it measures
// that idle time.
inline bool aRunningReplyHasHead(const QNetworkAccessManager& network) {
    const auto replies = network.findChildren<QNetworkReply*>();
    return std::ranges::any_of(replies, [](const QNetworkReply* reply) {
        return !reply->isFinished() &&
               reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    });
}

} // namespace dantrel::test
