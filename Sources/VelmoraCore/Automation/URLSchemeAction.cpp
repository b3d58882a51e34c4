/*
 * Builds each kind of action with only the payload that belongs to it and leaves the other members
 * empty, so equal requests compare equal.
 */
#include "URLSchemeAction.h"

namespace velmora {

URLSchemeAction URLSchemeAction::mode(QString name) {
    return {Kind::mode, std::move(name), {}};
}

URLSchemeAction URLSchemeAction::transcribeFile(QUrl file) {
    return {Kind::transcribeFile, {}, std::move(file)};
}

URLSchemeAction URLSchemeAction::record() {
    return {Kind::record, {}, {}};
}

URLSchemeAction URLSchemeAction::stop() {
    return {Kind::stop, {}, {}};
}

URLSchemeAction URLSchemeAction::unknown() {
    return {Kind::unknown, {}, {}};
}

} // namespace velmora
