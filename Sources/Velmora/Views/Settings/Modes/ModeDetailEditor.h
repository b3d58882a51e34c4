#pragma once

#include "ModeExampleEditorCard.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Enhancement/Modes/ModeSaveScheduler.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QList>
#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace velmora {

class ModeIconTile;
class SSection;
class SToggle;
class VLAnimatedVisibility;
class VLLabel;

// The editor of a custom mode. It edits its own copy of the mode, the draft,
// taken once when the editor is made and never read back from the manager:
// name and icon, insertion and languages, language-model processing with its
// prompt and hints, and, while processing is on, examples and the context the
// model may read. Every change of the draft is handed to the save scheduler
// on the editor's own line, which writes the whole mode back once the
// editing pauses; nothing is saved without a change. Edits never rebuild
// the editor, so focus and the text cursor stay where they are.
class ModeDetailEditor : public QWidget {
    Q_OBJECT

public:
    // The two fields of the head row that take keyboard focus.
    enum class Field { name, icon };

    // offersAutoPaste: whether the build's distribution channel can insert
    // text directly, which the "Behavior" footer mentions only then.
    ModeDetailEditor(const TranscriptionMode& mode, ModeSaveScheduler& saveScheduler,
                     bool offersAutoPaste, QWidget* parent, ContinuousClock& clock);

    const TranscriptionMode& draft() const { return draft_; }
    ModeSaveScheduler::Line saveLine() const { return saveLine_; }

    // The text of the example at `position`; empty when there is none there
    // (a card about to go away may still ask).
    QString exampleText(qsizetype position, ModeExampleField field) const;
    // Writes the text of the example at `position`; ignored when there is
    // none there.
    void setExampleText(qsizetype position, ModeExampleField field, const QString& text);

    QLineEdit& field(Field field) const;
    const QList<ModeExampleEditorCard*>& exampleCards() const { return exampleCards_; }

private:
    SSection* buildBasics();
    SSection* buildBehavior();
    SSection* buildProcessing();
    SSection* buildExamples();
    SSection* buildContext();
    QWidget* buildTextEditor(const QString& caption, const QString& text, const QString& footnote,
                             const QString& objectName, int minimumHeight, int maximumHeight,
                             std::function<void(const QString&)> write);
    SToggle* toggle(const QString& label, const QString& description,
                    bool TranscriptionMode::*flag);
    QComboBox* languagePicker(const QList<std::pair<QString, QString>>& options,
                              const QString& current, std::function<void(const QString&)> write);
    QWidget* exampleGroup(qsizetype position);

    // Applies `change` to a copy of the draft; when the copy differs, it
    // becomes the draft, a save is scheduled and the presentation follows.
    void edit(const std::function<void(TranscriptionMode&)>& change);
    void followDraft();
    void addExample();
    void removeExample(qsizetype position);

    TranscriptionMode draft_;
    ModeSaveScheduler& saveScheduler_;
    const ModeSaveScheduler::Line saveLine_;
    const bool offersAutoPaste_;
    ContinuousClock& clock_;

    ModeIconTile* iconTile_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QLineEdit* iconField_ = nullptr;
    QWidget* processingEditors_ = nullptr;
    SSection* examplesSection_ = nullptr;
    SSection* contextSection_ = nullptr;
    VLAnimatedVisibility* processingEditorsVisibility_ = nullptr;
    VLAnimatedVisibility* examplesVisibility_ = nullptr;
    VLAnimatedVisibility* contextVisibility_ = nullptr;
    QWidget* examplesHint_ = nullptr;
    QVBoxLayout* exampleGroupsLayout_ = nullptr;
    QList<QWidget*> exampleGroups_;
    QList<ModeExampleEditorCard*> exampleCards_;
};

} // namespace velmora
