#pragma once

#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QWidget>

class QLayout;

namespace velmora {

class SSection;

// The detail of a built-in mode, which cannot be changed: a header with the
// mode's symbol and name, what the mode does ("Behavior"), and, for a mode
// that rewrites text with a language model, its prompt, hints, examples and
// the context it sends; the Agent mode adds how agent mode works. Every text
// is shown as written and the longer ones can be selected; nothing can be
// edited.
class ModeDetailReadOnly : public QWidget {
    Q_OBJECT

public:
    explicit ModeDetailReadOnly(const TranscriptionMode& mode, QWidget* parent,
                                ContinuousClock& clock);

    const TranscriptionMode& mode() const { return mode_; }

private:
    QWidget* buildHeader();
    SSection* buildBehavior();
    SSection* buildTextSection(const QString& title, const QString& text,
                               const QString& objectName);
    SSection* buildExamples();
    SSection* buildContext();
    SSection* buildAgentSection();
    QWidget* modeInfoRow(const QString& label, const QString& value);
    QLayout* agentModeExample(const QString& command, const QString& description);
    // Adds rows to a section with a divider between neighbours.
    void addRows(SSection& section, const QList<QWidget*>& rows);

    const TranscriptionMode mode_;
    ContinuousClock& clock_;
};

} // namespace velmora
