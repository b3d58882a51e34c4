#pragma once

#include "Velmora/Views/Meetings/Import/MeetingImportProcessingPreference.h"

#include <QDialog>
#include <QString>
#include <QUuid>

#include <filesystem>
#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmora {

class VLLabel;
class VLSymbolLabel;

// The form shown after a recording was picked for import as a meeting: the
// file, the meeting's title, its template and how it is processed. It
// starts, saves and checks nothing: the import button hands the three
// choices back as they stand, and whether an import runs, which error shows
// and when the sheet closes are the workspace's to say.
class MeetingImportSheet : public QDialog {
    Q_OBJECT

public:
    using ImportAction = std::function<void(const QString& title, std::optional<QUuid> templateID,
                                            MeetingImportProcessingPreference preference)>;

    static constexpr int sheetWidth = 460;

    struct Inputs {
        std::filesystem::path fileURL;
        bool isImporting = false;
        std::optional<QString> errorMessage;
        ImportAction onImport;
        std::function<void()> onCancel;
    };

    explicit MeetingImportSheet(Inputs inputs, QWidget* parent = nullptr);

    // The title proposed for a picked file: its name without the extension,
    // every "-" and "_" a space, each word capitalised ("weekly-sync_NOTES.m4a"
    // gives "Weekly Sync Notes"). Runs of separators stay as they are.
    static QString suggestedTitle(const std::filesystem::path& file);

    void setImporting(bool importing);
    void setErrorMessage(const std::optional<QString>& message);

    QString title() const;
    std::optional<QUuid> selectedTemplateID() const;
    MeetingImportProcessingPreference processingPreference() const;

private:
    QWidget* buildHeader();
    QWidget* buildFields();
    QWidget* buildButtons();
    QWidget* fieldLabel(const QString& text);
    void refresh();

    Inputs inputs_;
    MeetingImportProcessingPreference preference_ = MeetingImportProcessingPreference::standard;
    QLineEdit* titleField_ = nullptr;
    QComboBox* templatePicker_ = nullptr;
    QButtonGroup* processingPicker_ = nullptr;
    QWidget* processingSegments_ = nullptr;
    VLLabel* explanation_ = nullptr;
    QWidget* warning_ = nullptr;
    VLSymbolLabel* warningLabel_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* importButton_ = nullptr;
};

} // namespace velmora
