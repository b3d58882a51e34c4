#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace velmora {

// The search field of the Transcripts workspace. Every edit writes the
// query through onQueryChanged; Escape in the field empties it, gives up
// the focus and goes no further.
class HistorySearchBar : public QWidget {
    Q_OBJECT

public:
    HistorySearchBar(const QString& query, std::function<void(const QString&)> onQueryChanged,
                     QWidget* parent = nullptr);

    // Shows a query set elsewhere, without writing it back.
    void setQuery(const QString& query);
    QString query() const;
    void focusField();
    bool isFieldFocused() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void writeQuery(const QString& query);

    const std::function<void(const QString&)> onQueryChanged_;
    QLineEdit* field_;
    QPushButton* clearButton_;
};

} // namespace velmora
