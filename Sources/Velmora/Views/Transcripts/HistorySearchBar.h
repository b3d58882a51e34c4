#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace velmora {

class VLTintedPanel;

// The search field of the Transcripts workspace (and, outlined, of the
// Meetings workspace). Every edit writes the
// query through onQueryChanged; Escape in the field empties it, gives up
// the focus and goes no further.
class HistorySearchBar : public QWidget {
    Q_OBJECT

public:
    struct Appearance {
        QString placeholder = QStringLiteral("Search transcriptions...");
        QString objectName = QStringLiteral("historySearchBar");
        QString fieldObjectName = QStringLiteral("historySearchField");
        // Half-transparent, with an outline in the brand colour while the
        // field has focus.
        bool outlined = false;
    };

    HistorySearchBar(const QString& query, std::function<void(const QString&)> onQueryChanged,
                     ContinuousClock& clock, QWidget* parent = nullptr);
    HistorySearchBar(const QString& query, std::function<void(const QString&)> onQueryChanged,
                     ContinuousClock& clock, QWidget* parent, Appearance appearance);

    // Shows a query set elsewhere, without writing it back.
    void setQuery(const QString& query);
    QString query() const;
    void focusField();
    bool isFieldFocused() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void writeQuery(const QString& query);
    void updateOutline();

    const std::function<void(const QString&)> onQueryChanged_;
    const bool outlined_;
    VLTintedPanel* panel_;
    QLineEdit* field_;
    QPushButton* clearButton_;
};

} // namespace velmora
