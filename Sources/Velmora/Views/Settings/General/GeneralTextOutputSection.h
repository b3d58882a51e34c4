#pragma once

#include "RunningNotesFilePanel.h"
#include "Velmora/Services/Desktop/DesktopActions.h"
#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Settings/General/TextOutputPresentationSupport.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QMimeType>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace velmora {

class PermissionsManager;
class RunningNotesPathLabel;
class RunningNotesStore;
class SSection;
class SToggle;
class SettingsSegmentedRow;
class UserDefaultsStore;
class VLAnimatedVisibility;
class VLLabel;

// Where finished text goes and how it pastes: the destination (insert at
// the cursor, clipboard only, or the running-notes file), how reliable
// pasting is with the current settings and the Accessibility permission,
// the button that asks for that permission, the paste options (only while
// inserting at the cursor) and the running-notes format and file (only
// while appending to it). Everything shown follows the stored settings and
// the published Accessibility status, also when they change elsewhere.
class GeneralTextOutputSection : public QWidget {
    Q_OBJECT

public:
    struct Environment {
        // The application's settings; required.
        std::shared_ptr<UserDefaultsStore> defaults;
        // The permissions, the notes store and the clock must be handed in.
        PermissionsManager* permissions = nullptr;
        AppDistributionChannel channel = AppDistributionTarget::channel;
        const RunningNotesStore* runningNotes = nullptr;
        // The real save panel when empty.
        RunningNotesFilePanel::Presenter presentFilePanel;
        ContinuousClock* clock = nullptr;
        // Opens the notes file, its folder and the help page; required.
        std::shared_ptr<const DesktopActions> desktop{};
    };

    explicit GeneralTextOutputSection(Environment environment, QWidget* parent = nullptr);
    ~GeneralTextOutputSection() override;

    // The file transcripts are appended to: the stored path, else the
    // store's default file of the stored format (Markdown unless "text").
    std::filesystem::path runningNotesResolvedURL() const;
    // The kind of file the save panel accepts for the stored format.
    QMimeType runningNotesContentType() const;
    void chooseRunningNotesFile();
    // Opens an existing notes file in its default application, else the
    // folder it will be created in (or the nearest one that exists).
    void revealRunningNotesFile() const;

    SSection& section() const { return *section_; }

private:
    void buildSection();
    QWidget* buildReliabilityRow();
    QWidget* buildAccessibilityRow();
    QWidget* buildPasteGroup();
    QWidget* buildPasteDelayRow();
    QWidget* buildNotesGroup();
    void connectControls();

    TextOutputPresentationSupport::State presentationState() const;
    bool runningNotesEnabled() const;
    bool clipboardOnly() const;
    void writeDestination(const QString& rawValue);
    void writePasteDelay(double milliseconds);
    void accessibilityAction();
    void refresh();
    void refreshAnimated();
    void refreshPasteDelay();
    void refreshNotes();

    const std::shared_ptr<UserDefaultsStore> defaults_;
    PermissionsManager& permissions_;
    const AppDistributionChannel channel_;
    const RunningNotesStore& runningNotes_;
    const RunningNotesFilePanel::Presenter presentFilePanel_;
    ContinuousClock& clock_;
    const std::shared_ptr<const DesktopActions> desktop_;

    SSection* section_ = nullptr;
    SettingsSegmentedRow* destination_ = nullptr;
    QLabel* reliabilitySymbol_ = nullptr;
    VLLabel* reliabilityTitle_ = nullptr;
    VLLabel* reliabilityDetail_ = nullptr;
    QPushButton* pasteHelp_ = nullptr;
    QWidget* accessibilityRow_ = nullptr;
    QPushButton* accessibilityButton_ = nullptr;
    VLAnimatedVisibility* accessibilityVisibility_ = nullptr;
    QWidget* pasteGroup_ = nullptr;
    VLAnimatedVisibility* pasteVisibility_ = nullptr;
    SToggle* smartCapitalization_ = nullptr;
    QSlider* delaySlider_ = nullptr;
    QSpinBox* delayField_ = nullptr;
    SToggle* restoreClipboard_ = nullptr;
    QWidget* notesGroup_ = nullptr;
    VLAnimatedVisibility* notesVisibility_ = nullptr;
    QComboBox* formatPicker_ = nullptr;
    RunningNotesPathLabel* notesPath_ = nullptr;
    QPushButton* chooseFile_ = nullptr;
    QPushButton* revealFile_ = nullptr;
};

} // namespace velmora
