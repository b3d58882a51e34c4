#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QWidget>

namespace velmora {

class VLAnimationDriver;

// A statistic: its value above its label, centred, read out as one element
// ("Words: 42"). A new value rolls in from below as the old one leaves
// upwards, like a counter going up.
class StatBadge : public QWidget {
    Q_OBJECT

public:
    StatBadge(QString label, QString value, QWidget* parent, ContinuousClock& clock);
    ~StatBadge() override;

    const QString& label() const { return label_; }
    const QString& value() const { return value_; }
    void setValue(const QString& value);
    // A label that follows its count ("Dictation" over 1, "Dictations" over
    // 2) changes with the value.
    void setLabel(const QString& label);
    // How far the latest value has rolled in: 0 just after a change, 1 once
    // it has settled.
    double rollProgress() const;

    static QFont valueFont();
    static QFont labelFont();
    static QString accessibleText(const QString& label, const QString& value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    QString value_;
    QString previousValue_;
    VLAnimationDriver* roll_;
};

} // namespace velmora
