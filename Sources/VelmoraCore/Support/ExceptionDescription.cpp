/*
 * Rethrows the stored exception to learn its type; the pointer must not be null, which
 * std::rethrow_exception does not allow.
 */
#include "ExceptionDescription.h"

namespace velmora {

QString describeException(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace velmora
