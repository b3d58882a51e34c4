#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

// Why a stored audio source value (configuration, identity or channel
// policy) could not be read. what() returns the description in UTF-8.
class AudioSourceDecodingError : public std::runtime_error {
public:
    enum class Kind {
        // A value of the right JSON type that is not allowed, such as an
        // unknown capture intent or a fractional channel number.
        dataCorrupted,
        // A value of the wrong JSON type.
        typeMismatch,
        // A required key is missing.
        keyNotFound,
        // A required key holds null.
        valueNotFound,
    };

    AudioSourceDecodingError(Kind kind, QString description);

    Kind kind() const noexcept { return kind_; }
    const QString& description() const noexcept { return description_; }

private:
    Kind kind_;
    QString description_;
};

} // namespace velmora
