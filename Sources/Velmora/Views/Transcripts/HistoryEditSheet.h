#pragma once

#include "Velmora/Views/KeyboardShortcutCommandRegistry.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutAction.h"
#include "VelmoraCore/Support/LocalizedDateFormatter.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace velmora {

class InterfaceShortcutStore;
class KeyboardShortcutCommandAction;

// The sheet in which the user corrects one record's text. The working text
// belongs to the caller (every edit goes to onTextChanged); Save, and its
// chord, only work while the text holds more than blanks.
class HistoryEditSheet : public QDialog {
    Q_OBJECT

public:
    struct Inputs {
        QDateTime createdAt;
        QString text;
        std::function<void(const QString&)> onTextChanged;
        std::function<void()> onCancel;
        std::function<void()> onSave;
    };

    static constexpr QSize fixedSheetSize{520, 340};

    HistoryEditSheet(Inputs inputs, InterfaceShortcutStore& interfaceShortcutStore,
                     const LocalizedDateFormatter& dates, QWidget* parent = nullptr);

    KeyboardShortcutCommandRegistry<InterfaceShortcutAction> historyEditCommandRegistry();
    bool canSave() const;

private:
    void updateSaveEnabled();
    void save();

    const Inputs inputs_;
    QPlainTextEdit* editor_;
    QPushButton* saveButton_;
    QList<KeyboardShortcutCommandAction*> saveChord_;
};

} // namespace velmora
