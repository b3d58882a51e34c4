/*
 * Changes an environment variable in the constructor and restores it in the destructor, so
 * overlapping objects for one name must go in reverse order of creation.
 */
#pragma once

#include <QByteArray>

#include <optional>

namespace dantrel::test {

// Sets (or, given std::nullopt, removes) an environment variable for one
// scope and puts back what was there.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char* name, const QByteArray& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) {
            previous_ = qgetenv(name);
        }
        qputenv(name, value);
    }
    ScopedEnvironmentVariable(const char* name, std::nullopt_t) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) {
            previous_ = qgetenv(name);
        }
        qunsetenv(name);
    }
    ~ScopedEnvironmentVariable() {
        if (previous_) {
            qputenv(name_, *previous_);
        } else {
            qunsetenv(name_);
        }
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    // Kept as a pointer, so the name must outlive the object; a string literal does.
    const char* name_;
    // Empty when the variable was unset, which differs from being set to an empty value.
    std::optional<QByteArray> previous_;
};

} // namespace dantrel::test
