#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace velmora {

class VLAnimatedVisibility;
class VLLabel;

// One provider's API key field on the providers page: a masked field (no
// reveal, no copy or drag out, read out as its mask), then the saved mark
// while the page shows it, and, when the keyring refused the key, a warning
// symbol in the mark's place with a line saying so under the field; while
// the keyring does not answer, a line under the field says that. Callers
// may add controls to the end of the field's line.
class ProviderKeyField final : public QWidget {
    Q_OBJECT

public:
    static inline const QString refusedText =
        QStringLiteral("Dantrel couldn't store this key in the keyring.");
    static inline const QString keyringNotAnsweringText =
        QStringLiteral("The keyring does not answer, so Dantrel can't read or store this key.");

    // accessibleName: what the field reads out as, besides its mask.
    ProviderKeyField(const QString& placeholder, const QString& accessibleName,
                     ContinuousClock& clock, QWidget* parent = nullptr);

    QLineEdit& lineEdit() const { return *field_; }
    QHBoxLayout& line() const { return *line_; }

    // Shows text without reporting it as typed.
    void setText(const QString& text);
    QString text() const;

    void setSavedMarkShown(bool shown);
    bool savedMarkShown() const;
    void setRefused(bool refused);
    bool refused() const;
    void setKeyringNotAnswering(bool notAnswering);
    bool keyringNotAnswering() const;

Q_SIGNALS:
    // Every change the user makes to the text.
    void edited(const QString& text);

private:
    QLineEdit* field_;
    QHBoxLayout* line_;
    QLabel* savedMark_;
    VLAnimatedVisibility* savedMarkVisibility_;
    QLabel* refusedSymbol_;
    VLLabel* refusedLine_;
    VLLabel* keyringNotAnsweringLine_;
};

} // namespace velmora
