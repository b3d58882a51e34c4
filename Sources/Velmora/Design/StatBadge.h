#pragma once

#include <QWidget>

namespace velmora {

// A statistic: its value above its label, centred, read out as one element
// ("Words: 42").
class StatBadge : public QWidget {
    Q_OBJECT

public:
    StatBadge(QString label, QString value, QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    const QString& value() const { return value_; }
    void setValue(const QString& value);

    static QFont valueFont();
    static QFont labelFont();
    static QString accessibleText(const QString& label, const QString& value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QString label_;
    QString value_;
};

} // namespace velmora
