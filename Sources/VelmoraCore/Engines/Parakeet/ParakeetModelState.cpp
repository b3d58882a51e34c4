/*
 * Builds the five states through named factories over one private constructor, so only downloading
 * is given a fraction and only failed a message. The other cases get 0 and an empty message, which
 * lets the defaulted equality tell such states apart by case alone.
 */
#include "ParakeetModelState.h"

#include <utility>

namespace velmora {

ParakeetModelState::ParakeetModelState(Case stateCase, double fractionCompleted, QString message)
    : case_(stateCase), fractionCompleted_(fractionCompleted), message_(std::move(message)) {}

ParakeetModelState ParakeetModelState::notDownloaded() {
    return {Case::notDownloaded, 0, {}};
}

ParakeetModelState ParakeetModelState::downloading(double fractionCompleted) {
    return {Case::downloading, fractionCompleted, {}};
}

ParakeetModelState ParakeetModelState::preparing() {
    return {Case::preparing, 0, {}};
}

ParakeetModelState ParakeetModelState::ready() {
    return {Case::ready, 0, {}};
}

ParakeetModelState ParakeetModelState::failed(QString message) {
    return {Case::failed, 0, std::move(message)};
}

QString ParakeetModelState::description() const {
    switch (case_) {
    case Case::notDownloaded:
        return QStringLiteral("notDownloaded");
    case Case::downloading:
        return QStringLiteral("downloading(%1)").arg(fractionCompleted_);
    case Case::preparing:
        return QStringLiteral("preparing");
    case Case::ready:
        return QStringLiteral("ready");
    case Case::failed:
        return QStringLiteral("failed(%1)").arg(message_);
    }
    // The switch has no default, so a compiler can warn when a new case is left out; this line
    // only serves a value outside the enumeration.
    return {};
}

} // namespace velmora
