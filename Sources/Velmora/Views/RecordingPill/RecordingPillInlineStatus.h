#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace velmora {

// One row of the pill that tells what is going on: a symbol in an accent
// colour, a title, a one-line subtitle and, when an action is given, a
// small "Cancel" button that runs it.
class RecordingPillInlineStatus final : public QWidget {
    Q_OBJECT

public:
    RecordingPillInlineStatus(const QString& icon, const QColor& accent, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& subtitle);
    // Shows the Cancel button with this help text and action; an empty
    // action hides it.
    void setCancel(const QString& help, std::function<void()> action);

    QString title() const;
    QString subtitle() const;
    QPushButton* cancelButton() const { return cancelButton_; }

private:
    QLabel* title_;
    QLabel* subtitle_;
    QPushButton* cancelButton_;
    std::function<void()> cancelAction_;
};

} // namespace velmora
