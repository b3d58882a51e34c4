#pragma once

#include "OllamaModelRowFrame.h"
#include "VelmoraCore/Providers/LocalModelServer/OllamaModel.h"

#include <QMessageBox>
#include <QPointer>

class QLabel;

class QPushButton;

namespace velmora {

class OllamaModelManager;
class VLLabel;

// One model installed on the local model server: its name and size, and
// either the check mark of the chosen model or the buttons to choose it
// ("Use") and to delete it after a confirmation. A failed deletion shows
// nothing; the row simply stays.
class OllamaInstalledModelRow final : public OllamaModelRowFrame {
    Q_OBJECT

public:
    OllamaInstalledModelRow(OllamaModel model, OllamaModelManager& manager, ContinuousClock& clock,
                            QWidget* parent = nullptr);
    ~OllamaInstalledModelRow() override;

    const OllamaModel& model() const { return model_; }
    // Takes the listing's newer record of the same model.
    void setModel(const OllamaModel& model);
    // Follows the manager's stored choice.
    void refreshSelection();

    bool isSelected() const;
    bool isDeleteConfirmationShown() const { return confirmation_ != nullptr; }
    // The open confirmation, if any.
    QMessageBox* deleteConfirmation() const { return confirmation_; }

    // "Delete <name>?" and its message.
    static QString deleteConfirmationTitle(const OllamaModel& model);
    static QString deleteConfirmationMessage(const OllamaModel& model);

Q_SIGNALS:
    // The user chose this model; the manager announces no change of its own.
    void selectionChanged();

private:
    void buildContent();
    void useModel();
    void confirmDeletion();

    OllamaModel model_;
    OllamaModelManager& manager_;
    VLLabel* name_;
    VLLabel* size_;
    QLabel* checkmark_;
    QWidget* actions_;
    QPointer<QMessageBox> confirmation_;
};

} // namespace velmora
