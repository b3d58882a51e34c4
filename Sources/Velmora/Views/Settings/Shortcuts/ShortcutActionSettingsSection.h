#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace velmora {

class SSection;
class ShortcutKeyButton;

// A settings section of shortcut fields, one row per action (or mode): its
// title (with a second line of help, or a symbol before it), the button
// that records its chord and, while it has one, a button that clears it.
// What a row shows and what its buttons do come from the closures, asked
// again by refresh(); rows are told apart by an identifier.
class ShortcutActionSettingsSection : public QWidget {
    Q_OBJECT

public:
    struct Row {
        // Also the suffix of the row's object names ("shortcutButton_home").
        QString id;
        QString title;
        // The second line; also the shortcut button's tooltip when
        // buttonToolTip is empty.
        QString helpText;
        // A symbol shown before the title instead of a second line.
        std::optional<QString> symbol;
        QString buttonToolTip;
        QString clearToolTip;
        QString clearAccessibleName;
    };

    struct Closures {
        std::function<bool(const QString& id)> isRecording;
        std::function<QString(const QString& id)> displayValue;
        std::function<void(const QString& id)> onCaptureTapped;
        std::function<bool(const QString& id)> hasShortcut;
        std::function<void(const QString& id)> onClearTapped;
    };

    static constexpr int textSpacing = 4;
    static constexpr int clearSymbolSize = 12;
    static inline const QString setShortcutText = QStringLiteral("Set Shortcut");

    ShortcutActionSettingsSection(const QString& title, const QString& footer, Closures closures,
                                  QWidget* parent, ContinuousClock& clock);

    // Replaces the rows.
    void setRows(const QList<Row>& rows);
    const QList<Row>& rows() const { return rows_; }
    // Asks the closures again.
    void refresh();

    SSection& section() const { return *section_; }
    ShortcutKeyButton* shortcutButton(const QString& id) const;
    QAbstractButton* clearButton(const QString& id) const;

    // The rows for actions of one kind, in the given order.
    template <typename Actions, typename RawValue, typename Title, typename Help>
    static QList<Row> actionRows(const Actions& actions, RawValue rawValue, Title title,
                                 Help helpText, const QString& clearLabel) {
        QList<Row> rows;
        for (const auto& action : actions) {
            rows.append({rawValue(action),
                         title(action),
                         helpText(action),
                         std::nullopt,
                         {},
                         QStringLiteral("Clear this ") + clearLabel + QStringLiteral(" shortcut"),
                         QStringLiteral("Clear ") + clearLabel + QStringLiteral(" shortcut")});
        }
        return rows;
    }

private:
    QWidget* makeRow(const Row& row);

    const Closures closures_;
    ContinuousClock& clock_;
    SSection* section_;
    QWidget* rowsHost_;
    QVBoxLayout* rowsLayout_;
    QList<Row> rows_;
};

} // namespace velmora
