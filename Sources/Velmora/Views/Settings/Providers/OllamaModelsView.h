#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QWidget>

#include <map>
#include <memory>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class OllamaConnectionBadge;
class OllamaInstalledModelRow;
class OllamaModelManager;
class OllamaPopularModelRow;
class RecordingPillSpinner;
class UserDefaultsStore;
class VLAnimatedVisibility;
class VLLabel;

// The local model server panel: whether the server answers at the stored
// address ("ollamaBaseURL", edited here and written on every keystroke),
// the models installed on it and the suggested models not installed yet.
// All server work is the manager's; the panel shows its published state and
// starts one listing each time it is shown and whenever the user asks.
// Nothing is checked on its own: a new address is used from the next check.
class OllamaModelsView final : public QWidget {
    Q_OBJECT

public:
    OllamaModelsView(OllamaModelManager& manager, std::shared_ptr<UserDefaultsStore> defaults,
                     ContinuousClock& clock, QWidget* parent = nullptr);
    ~OllamaModelsView() override;

    static inline const QString notRunningHint =
        QStringLiteral("Check if Ollama is running in your tray, or start it from your "
                       "applications.");

    // Neither connected nor checking: the offline view instead of the lists.
    bool showsOfflineView() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildOfflineView();
    QWidget* buildModelList();
    QWidget* buildContent();
    void connectSignals();

    void startRefresh();
    void refreshHeader();
    void refreshAddressField();
    void refreshContent(bool animated);
    void refreshInstalledRows();
    void refreshPopularRows();
    void refreshSelection();
    void refreshDownloadControls();

    OllamaModelManager& manager_;
    const std::shared_ptr<UserDefaultsStore> defaults_;
    ContinuousClock& clock_;

    OllamaConnectionBadge* badge_ = nullptr;
    QLineEdit* address_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    RecordingPillSpinner* spinner_ = nullptr;
    QWidget* selectedRow_ = nullptr;
    VLLabel* selectedName_ = nullptr;
    VLAnimatedVisibility* offlineVisibility_ = nullptr;
    VLAnimatedVisibility* listVisibility_ = nullptr;
    QWidget* installedHeader_ = nullptr;
    QVBoxLayout* installedRowsLayout_ = nullptr;
    QWidget* popularHeader_ = nullptr;
    QVBoxLayout* popularRowsLayout_ = nullptr;
    std::map<QString, OllamaInstalledModelRow*> installedRows_;
    std::map<QString, OllamaPopularModelRow*> popularRows_;
};

} // namespace velmora
