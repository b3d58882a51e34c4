#pragma once

#include <QString>
#include <QWidget>

class QToolButton;

namespace velmora {

class VLLabel;

// The words of an error behind a failure (a path, a library's own text),
// folded away under "Technical details" so the failure reads as its
// sentence; a click shows them, selectable for a bug report.
class VLTechnicalDetail : public QWidget {
    Q_OBJECT

public:
    // `labelObjectName` names the text's label, for tests and people.
    VLTechnicalDetail(const QString& text, const QString& labelObjectName,
                      QWidget* parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);
    const VLLabel& label() const { return *label_; }

private:
    QToolButton* toggle_;
    VLLabel* label_;
};

} // namespace velmora
