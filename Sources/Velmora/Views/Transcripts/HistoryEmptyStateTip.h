#pragma once

#include <QString>
#include <QWidget>

namespace velmora {

// One tip of the empty Transcripts list: a symbol in a fixed-width column,
// so the texts of all tips line up, and its text.
class HistoryEmptyStateTip : public QWidget {
    Q_OBJECT

public:
    HistoryEmptyStateTip(const QString& icon, const QString& text, QWidget* parent = nullptr);

    const QString& text() const { return text_; }

private:
    const QString text_;
};

} // namespace velmora
