#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

// A failure reported by the operating system or a system service, kept with
// the domain and code under which callers recognise it.
class PlatformError : public std::runtime_error {
public:
    PlatformError(QString domain, int code, QString description);

    const QString& domain() const noexcept { return domain_; }
    int code() const noexcept { return code_; }
    const QString& description() const noexcept { return description_; }

private:
    QString domain_;
    int code_;
    QString description_;
};

} // namespace velmora
