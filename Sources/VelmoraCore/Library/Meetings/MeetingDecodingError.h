#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

// Stored meeting data that does not read back as the value it should hold:
// text that is not JSON, a value of the wrong JSON type, a missing required
// key, a malformed identifier or an unknown raw value. description() names
// what was wrong.
class MeetingDecodingError : public std::runtime_error {
public:
    explicit MeetingDecodingError(const QString& description)
        : std::runtime_error(description.toStdString()), description_(description) {}

    const QString& description() const noexcept { return description_; }

private:
    QString description_;
};

} // namespace velmora
