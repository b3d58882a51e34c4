#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace velmora {

class MeetingSymbolImage;
class VLLabel;

// A small symbol and a selectable text side by side, 2 apart, both in one
// colour at the tag size: who, when or where from, under a meeting's item.
class MeetingMetaChip final : public QWidget {
    Q_OBJECT

public:
    MeetingMetaChip(const QString& symbol, const QString& text, const QColor& color,
                    QWidget* parent = nullptr);

    const MeetingSymbolImage& symbol() const { return *symbol_; }
    VLLabel& label() const { return *label_; }

private:
    MeetingSymbolImage* symbol_;
    VLLabel* label_;
};

} // namespace velmora
