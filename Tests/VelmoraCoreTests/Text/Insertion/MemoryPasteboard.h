#pragma once

#include "VelmoraCore/Contracts/Insertion/Pasteboard.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora::test {

// A clipboard in memory: items with their forms, the plain text being the
// "text/plain" form of the first item that has one; and a PRIMARY
// selection, unless the test takes it away.
class MemoryPasteboard final : public Pasteboard {
public:
    static inline const QString plainText = QStringLiteral("text/plain");

    QList<PasteboardItemData> content;
    std::optional<QString> primary;
    bool hasPrimarySelection = true;

    static PasteboardItemData textItem(const QString& text) { return {{plainText, text.toUtf8()}}; }

    std::optional<QString> string() const override {
        for (const PasteboardItemData& item : content) {
            for (const auto& [type, data] : item) {
                if (type == plainText) {
                    return QString::fromUtf8(data);
                }
            }
        }
        return std::nullopt;
    }
    QList<PasteboardItemData> items() const override { return content; }
    void clearContents() override { content.clear(); }
    void setString(const QString& text) override { content = {textItem(text)}; }
    void writeItems(const QList<PasteboardItemData>& items) override { content = items; }
    bool setPrimarySelection(const QString& text) override {
        if (hasPrimarySelection) {
            primary = text;
        }
        return hasPrimarySelection;
    }
    std::optional<QString> primarySelection() const override {
        return hasPrimarySelection ? primary : std::nullopt;
    }
};

} // namespace velmora::test
