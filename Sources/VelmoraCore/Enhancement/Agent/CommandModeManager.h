#pragma once

#include "VelmoraCore/Enhancement/Agent/CommandProcessingOutcome.h"
#include "VelmoraCore/Enhancement/Agent/CommandState.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextCapture.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

namespace velmora {

// One command session at a time: the user selects text anywhere, starts a
// session, speaks an instruction ("make this more formal"), and the selection
// is replaced by the result. Without a selection the result lands at the
// insertion point.
//
// A start captures the frontmost application and the selection. The caller
// transcribes the instruction and hands it to processCommand() with a
// transform that produces the result (the manager never talks to a language
// model itself); the result is pasted over the selection, or only copied when
// the program may not type into other applications or the user moved to
// another application meanwhile. Two seconds after a result the session
// clears itself.
//
// Every start, command and reset begins a new session; work that resumes
// after the transform for a session that is no longer current changes
// nothing. Main thread only.
class CommandModeManager final : public QObject {
    Q_OBJECT

public:
    // The instruction as spoken and the context captured at the start (none
    // after a reset); the result text, or none when there is nothing to
    // insert (no usable provider, a failed request). May throw
    // CancellationError.
    using Transform = std::function<QCoro::Task<std::optional<QString>>(
        QString instruction, std::optional<AccessibilityContextCapture> context)>;
    // Stands in for the insertion service when given (to embed the manager).
    using ReplaceSelectionOverride = std::function<void(const QString& text)>;

    static constexpr std::chrono::seconds resetDelay{2};
    static inline const QString cancelledMessage = QStringLiteral("Command cancelled");
    static inline const QString enhancementFailedMessage =
        QStringLiteral("AI enhancement failed — original text preserved");

    // The program's manager: the live desktop, the shared insertion service,
    // the standard settings and the machine's clock. Created on first use.
    static CommandModeManager& shared();

    CommandModeManager(TextInsertionService& textInsertionService,
                       AccessibilityContextProvider accessibilityContextProvider,
                       ReplaceSelectionOverride replaceSelectionOverride,
                       AppPreferences preferences, ContinuousClock& clock,
                       QObject* parent = nullptr);
    ~CommandModeManager() override;

    // A session is under way: from its start until it is cleared.
    bool isActive() const { return isActive_; }
    // The selected text when the session started; an empty selection counts.
    const std::optional<QString>& capturedSelection() const { return capturedSelection_; }
    const std::optional<AccessibilityContextCapture>& capturedContext() const {
        return capturedContext_;
    }
    const CommandState& commandState() const { return commandState_; }

    // Begins a session: captures the context and the selection, then waits
    // for the instruction.
    void startCommandMode();
    // Runs the instruction through transform, then puts the result in place
    // of the selection. "Command cancelled" when another session began or
    // stopToken was triggered meanwhile (nothing is inserted then);
    // enhancementFailedMessage when transform gave no text. An empty result
    // is a success that inserts nothing.
    QCoro::Task<CommandProcessingOutcome>
    processCommand(QString voiceInstruction, Transform transform, std::stop_token stopToken = {});
    // The selection of a fresh capture, when the program may read it.
    std::optional<QString> captureSelectedText();
    AccessibilityContextCapture captureContext();
    // Ends any session at once.
    void reset();

Q_SIGNALS:
    void isActiveChanged();
    void capturedSelectionChanged();
    void capturedContextChanged();
    void commandStateChanged();

private:
    quint64 beginSession();
    void replaceSelection(const QString& text);
    void scheduleReset(quint64 generation);
    void resetIfOwnedBy(quint64 generation);
    void clearState();

    void setActive(bool active);
    void setCapturedSelection(std::optional<QString> selection);
    void setCapturedContext(std::optional<AccessibilityContextCapture> context);
    void setCommandState(CommandState state);

    bool isActive_ = false;
    std::optional<QString> capturedSelection_;
    std::optional<AccessibilityContextCapture> capturedContext_;
    CommandState commandState_;

    TextInsertionService& textInsertionService_;
    const AccessibilityContextProvider accessibilityContextProvider_;
    const ReplaceSelectionOverride replaceSelectionOverride_;
    const AppPreferences preferences_;
    ContinuousClock& clock_;
    // Identity of the current session.
    quint64 sessionGeneration_ = 0;
    DelayedMainActorTask::Handle scheduledResetTask_;
};

} // namespace velmora
