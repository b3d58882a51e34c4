#pragma once

#include "Velmora/Views/SaveFilePanel.h"
#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Updates/UpdateBundle.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;

namespace velmora {

class AboutAccountSection;
class AccountManager;
class DiagnosticsStore;
class SToggle;
class UserDefaultsStore;
class VLLabel;
class VLTruncatedText;

// The About page: the program's name, version and tagline; the account
// signed in to the maker's service; the technologies that do the work; the
// switch of the local diagnostics counters with the export of a support
// snapshot (a small sorted JSON file the user saves where they like, whose
// outcome shows beside the button); and links to the website and to
// whisper.cpp.
class AboutSettingsView : public QWidget {
    Q_OBJECT

public:
    static inline const QString whisperCppProjectURL =
        QStringLiteral("https://github.com/ggml-org/whisper.cpp");
    // The Technology section's providers.
    static inline const QString cloudTranscriptionProviders =
        QStringLiteral("OpenAI, Deepgram, Groq");
    static inline const QString enhancementProviders =
        QStringLiteral("OpenAI, Anthropic, Groq, Ollama");

    // Shows a save panel for a request and answers with the chosen place
    // (none when cancelled).
    using SavePanelPresenter =
        std::function<void(QWidget& parent, const ExportSaveRequest& request,
                           std::function<void(std::optional<std::filesystem::path>)> completion)>;

    struct Environment {
        // The application's settings; required.
        std::shared_ptr<UserDefaultsStore> defaults{};
        // The diagnostics, the account and the clock must be handed in.
        DiagnosticsStore* diagnostics = nullptr;
        AccountManager* accountManager = nullptr;
        // The bundle whose version is shown and exported.
        std::optional<UpdateBundle> bundle{};
        // The current local time when empty.
        std::function<QDateTime()> now{};
        // The real save panel when empty.
        SavePanelPresenter presentSavePanel{};
        // Opens a page in the browser; required.
        std::function<void(const QUrl&)> openURL{};
        AppDistributionChannel channel = AppDistributionTarget::channel;
        ContinuousClock* clock = nullptr;
    };

    explicit AboutSettingsView(Environment environment, QWidget* parent = nullptr);

    // The bundle's version entry, else the application's version (the
    // project's, as the program sets it), else "0.0.0".
    static QString applicationVersion(const UpdateBundle& bundle);
    QString applicationVersion() const;

    // Proposes the snapshot in a save panel and writes it where the user
    // chooses; the outcome lands in exportStatus().
    void exportSupportSnapshot();
    const std::optional<QString>& exportStatus() const { return exportStatus_; }

    AboutAccountSection& accountSection() const { return *account_; }
    SToggle& diagnosticsToggle() const { return *diagnosticsToggle_; }
    QPushButton& exportButton() const { return *exportButton_; }

private:
    QWidget* buildIdentityHeader();
    QWidget* buildTechnologySection();
    QWidget* buildDiagnosticsSection();
    QWidget* buildLinks();
    QWidget* aboutFeatureRow(const QString& icon, const QString& label, const QString& detail,
                             const char* objectName);
    QPushButton* link(const QString& text, const QString& symbol, const QUrl& url,
                      const QString& help, const QString& accessibleName, const char* objectName);
    void setExportStatus(const QString& status);

    const std::shared_ptr<UserDefaultsStore> defaults_;
    DiagnosticsStore& diagnostics_;
    AccountManager& accountManager_;
    const UpdateBundle bundle_;
    const std::function<QDateTime()> now_;
    const SavePanelPresenter presentSavePanel_;
    const std::function<void(const QUrl&)> openURL_;
    const AppDistributionChannel channel_;
    ContinuousClock& clock_;
    std::optional<QString> exportStatus_;

    AboutAccountSection* account_ = nullptr;
    SToggle* diagnosticsToggle_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    VLTruncatedText* exportStatusLabel_ = nullptr;
};

} // namespace velmora
