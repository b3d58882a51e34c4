#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

// A stored mode could not be read: a required key is missing, a value has
// the wrong JSON type, or the identifier is no UUID. what() returns the
// description in UTF-8.
class TranscriptionModeDecodingError : public std::runtime_error {
public:
    explicit TranscriptionModeDecodingError(QString description);

    const QString& description() const noexcept { return description_; }

private:
    QString description_;
};

} // namespace velmora
