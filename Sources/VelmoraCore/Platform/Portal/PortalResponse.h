#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>

namespace velmora {

// How one portal request ended: the code of the portal's Response signal
// with its results, or why no Response came.
struct PortalResponse {
    enum class Status {
        // Response code 0: done, with results.
        success,
        // Response code 1: the user cancelled the interaction.
        cancelled,
        // Response code 2 (or any other): ended some other way, a refusal
        // included.
        endedOtherwise,
        // The method call itself failed; `error` holds the bus's message.
        callFailed,
        // No Response within the request's time limit; the request was
        // closed at the portal.
        timedOut,
    };

    Status status = Status::endedOtherwise;
    QVariantMap results;
    QString error;

    // The status a Response signal's code stands for.
    static Status statusFromCode(std::uint32_t code);

    bool operator==(const PortalResponse&) const = default;
};

} // namespace velmora
