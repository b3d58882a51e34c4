#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace velmora {

class VLLabel;

// One row of the pill that tells what is going on: a symbol in an accent
// colour, a title, a one-line subtitle and, when an action is given, a
// small "Cancel" button that runs it.
class RecordingPillInlineStatus final : public QWidget {
    Q_OBJECT

public:
    RecordingPillInlineStatus(const QString& icon, const QColor& accent, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& subtitle);
    void setIcon(const QString& icon, const QColor& accent);
    // Shows the Cancel button with this help text and action; an empty
    // action hides it.
    void setCancel(const QString& help, std::function<void()> action);

    // The pill's small bordered "Cancel" button with `help` as its tooltip.
    static QPushButton* makeCancelButton(const QString& help, QWidget* parent);

    QString title() const;
    QString subtitle() const;
    QString icon() const { return icon_; }
    VLLabel* subtitleLabel() const { return subtitle_; }
    QPushButton* cancelButton() const { return cancelButton_; }

private:
    QString icon_;
    QColor accent_;
    QLabel* symbol_;
    QLabel* title_;
    VLLabel* subtitle_;
    QPushButton* cancelButton_;
    std::function<void()> cancelAction_;
};

} // namespace velmora
