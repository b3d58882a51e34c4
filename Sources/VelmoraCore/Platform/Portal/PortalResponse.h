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

    // How the request named `step` ended, for the log ("CreateSession was
    // refused"); empty for a success.
    QString describeFailure(const QString& step) const;
    // results["session_handle"], which the portal gives as a string (as the
    // documentation has it) or as an object path; empty when absent.
    QString sessionHandle() const;
    // An object path the portal gives either way.
    static QString pathIn(const QVariant& value);

    bool operator==(const PortalResponse&) const = default;
};

} // namespace velmora
