#pragma once

#include "Velmora/Design/VLTintedPanel.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>

#include <functional>

class QTextEdit;

namespace velmora {

class VLInteractiveButton;
class VLLabel;

// The two texts of a mode example.
enum class ModeExampleField { input, output };

// One example of a custom mode, edited in place: "Example N" with a
// "Remove" button, then the input and the expected output in fields that
// grow with their text. The card knows only its position; it reads and
// writes the example at that position through its owner, and is told its
// new position when an example before it goes away.
class ModeExampleEditorCard : public VLTintedPanel {
    Q_OBJECT

public:
    struct Access {
        std::function<QString(qsizetype position, ModeExampleField field)> read;
        std::function<void(qsizetype position, ModeExampleField field, const QString& text)> write;
        std::function<void(qsizetype position)> remove;
    };

    ModeExampleEditorCard(qsizetype position, Access access, QWidget* parent,
                          ContinuousClock& clock);

    qsizetype position() const { return position_; }
    // Renumbers the card; its fields show the example now at `position`.
    void setPosition(qsizetype position);

    VLLabel& title() const { return *title_; }
    VLInteractiveButton& removeButton() const { return *remove_; }
    QTextEdit& field(ModeExampleField field) const;

private:
    QTextEdit* makeField(ModeExampleField field, const QString& placeholder);
    void reload();

    qsizetype position_;
    const Access access_;
    VLLabel* title_;
    VLInteractiveButton* remove_;
    QTextEdit* input_;
    QTextEdit* output_;
};

} // namespace velmora
