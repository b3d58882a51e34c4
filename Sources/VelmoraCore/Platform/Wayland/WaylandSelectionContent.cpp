/*
 * Builds the list of typed data offered on a selection and looks data up in it. Both builders keep
 * the order in which forms are added, and types() reports that order. text() relies on
 * WaylandTextForms to choose a form and decode it.
 */
#include "WaylandSelectionContent.h"

#include "WaylandTextForms.h"

namespace velmora {

WaylandSelectionContent WaylandSelectionContent::plainText(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    WaylandSelectionContent content;
    for (const QString& type : WaylandTextForms::types()) {
        content.forms.append({type, bytes});
    }
    return content;
}

WaylandSelectionContent
WaylandSelectionContent::mergedItems(const QList<PasteboardItemData>& items) {
    WaylandSelectionContent content;
    for (const PasteboardItemData& item : items) {
        for (const auto& [type, data] : item) {
            // {text/plain: a} followed by {text/plain: b, text/html: c} merges to text/plain a and
            // text/html c.
            if (!content.dataFor(type)) {
                content.forms.append({type, data});
            }
        }
    }
    return content;
}

QStringList WaylandSelectionContent::types() const {
    QStringList offered;
    for (const auto& form : forms) {
        offered.append(form.first);
    }
    return offered;
}

std::optional<QByteArray> WaylandSelectionContent::dataFor(const QString& type) const {
    for (const auto& [offered, data] : forms) {
        if (offered == type) {
            return data;
        }
    }
    return std::nullopt;
}

std::optional<QString> WaylandSelectionContent::text() const {
    const std::optional<QString> type = WaylandTextForms::preferredType(types());
    if (!type) {
        return std::nullopt;
    }
    // The dereference holds because preferredType() returns an entry of types() exactly as spelled
    // there, so dataFor() finds it.
    return WaylandTextForms::decode(*type, *dataFor(*type));
}

} // namespace velmora
