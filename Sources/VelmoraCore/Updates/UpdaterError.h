#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace velmora {

// Why an update check or download failed. what() is the message the user
// reads; it never repeats what a server sent.
class UpdaterError : public std::exception {
public:
    enum class Code {
        // Not JSON, fields missing or of the wrong kind, versions that are
        // not numbers.
        feedUnreadable,
        feedTooLarge,
        // The feed, a release or a redirect names anything but https.
        insecureAddress,
        // No connection, a timeout, a refused certificate.
        network,
        // The server answered, but not with the file.
        serverStatus,
        invalidPublicKey,
        // The archive is not as long as the feed says.
        archiveLength,
        // The archive's signature does not match the public key.
        archiveSignature,
        cannotSave,
    };

    explicit UpdaterError(Code code, std::optional<QString> detail = std::nullopt);

    Code code() const noexcept { return code_; }
    // The message, with the detail (a fixed network text) after it.
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

    // The fixed text of each code.
    static QString describe(Code code);

private:
    Code code_;
    QString message_;
    QByteArray utf8_;
};

} // namespace velmora
