#pragma once

#include "Velmora/Design/VLCard.h"
#include "VelmoraCore/Audio/Sources/AudioInputSourceDevice.h"
#include "VelmoraCore/Audio/Sources/AudioSourceDiagnosticsSnapshot.h"
#include "VelmoraCore/Contracts/Audio/AudioSourceConfiguration.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace velmora {

class AudioChannelMeterView;
class VLLabel;
class VLSymbolLabel;

// Edits the input source of one capture purpose: which device records (or
// the system default input) and how a multichannel device becomes one
// signal; starts a test capture and shows its result with one meter per
// channel. The configuration is the parent's: the card shows what it is
// given and reports each edit through onConfigurationChange.
class AudioSourcePresetCard : public VLCard {
    Q_OBJECT

public:
    struct Model {
        QString title;
        QString subtitle;
        QString icon;
        std::function<void(const AudioSourceConfiguration&)> onConfigurationChange;
        std::function<void()> onTestCapture;
    };

    // Menu values of the channel policies.
    static inline const QString automaticValue = QStringLiteral("automatic");
    static inline const QString channelPrefix = QStringLiteral("channel:");
    static inline const QString mixValue = QStringLiteral("mix");
    static inline const QString testHint =
        QStringLiteral("Run Test Capture to see input activity before recording.");

    AudioSourcePresetCard(Model model, const AudioSourceConfiguration& configuration,
                          const QList<AudioInputSourceDevice>& devices, ContinuousClock& clock,
                          QWidget* parent = nullptr);
    ~AudioSourcePresetCard() override;

    const AudioSourceConfiguration& configuration() const { return configuration_; }
    const QList<AudioInputSourceDevice>& devices() const { return devices_; }
    const std::optional<AudioSourceDiagnosticsSnapshot>& snapshot() const { return snapshot_; }
    bool isTesting() const { return isTesting_; }

    // The parent's new values.
    void setConfiguration(const AudioSourceConfiguration& configuration);
    void setDevices(const QList<AudioInputSourceDevice>& devices);
    // The test result that belongs to this card's configuration, if any, and
    // whether that test is running.
    void setTestState(const std::optional<AudioSourceDiagnosticsSnapshot>& snapshot,
                      bool isTesting);

    // The menus' values as the menus read and write them. A write changes
    // the configuration and reports it once.
    QString sourceSelection() const;
    void setSourceSelection(const QString& value);
    QString policySelection() const;
    void setPolicySelection(const QString& value);

    // The rules behind the menus.
    static QString systemDefaultLabel(const QList<AudioInputSourceDevice>& devices);
    static std::optional<AudioInputSourceDevice>
    selectedDevice(const AudioSourceConfiguration& configuration,
                   const QList<AudioInputSourceDevice>& devices);
    static QList<qint64> channelChoices(const AudioSourceConfiguration& configuration,
                                        const QList<AudioInputSourceDevice>& devices);
    static QString sourceSelection(const AudioSourceConfiguration& configuration);
    static std::optional<AudioSourceIdentity>
    sourceForSelection(const QString& value, const QList<AudioInputSourceDevice>& devices);
    static QString policySelection(const AudioChannelPolicy& policy);
    static AudioChannelPolicy policyForSelection(const QString& value);
    // The symbol and colour of a test result's status line.
    static QString healthSymbol(const AudioSourceHealth& health);
    static QColor healthColor(const AudioSourceHealth& health);

private:
    void buildHeader();
    void buildControls();
    void buildTestResult();
    void buildTestButton();

    void write(const AudioSourceConfiguration& configuration);
    void refreshMenus();
    void refreshTestResult();
    void refreshTestButton();

    const Model model_;
    AudioSourceConfiguration configuration_;
    QList<AudioInputSourceDevice> devices_;
    std::optional<AudioSourceDiagnosticsSnapshot> snapshot_;
    bool isTesting_ = false;
    bool refreshingMenus_ = false;

    QVBoxLayout* column_ = nullptr;
    QComboBox* sourcePicker_ = nullptr;
    QComboBox* policyPicker_ = nullptr;
    VLLabel* hint_ = nullptr;
    QWidget* result_ = nullptr;
    VLSymbolLabel* status_ = nullptr;
    VLLabel* detail_ = nullptr;
    QVBoxLayout* meterColumn_ = nullptr;
    QList<AudioChannelMeterView*> meters_;
    QPushButton* testButton_ = nullptr;
};

} // namespace velmora
