// Every sentence the program shows for a text it only left on the clipboard,
// wherever it is shown: the finished pill's detail and clipboard note, the
// completion notice, and the longer wait before the pill goes. Each begins
// with "Copied to clipboard", which is what the pill's mark and the wait go
// by; no other detail is taken for a copy.

#include "VelmoraCore/Contracts/Notifications/DesktopNotifier.h"
#include "VelmoraCore/Dictation/CompletionNotice.h"
#include "VelmoraCore/Dictation/CompletionSummary.h"
#include "VelmoraCore/Dictation/FeedbackDismissal.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/System/Notifications/NotificationManager.h"
#include "VelmoraCore/Text/Insertion/TextInsertionFallbackReason.h"
#include "VelmoraCore/Text/Insertion/TextInsertionPlan.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Reason = TextInsertionFallbackReason;
using Target = TextInsertionTargetSnapshot;

const QString copiedToClipboard = QStringLiteral("Copied to clipboard");

// Keeps what would have reached the desktop.
class RecordingNotifier final : public DesktopNotifier {
public:
    explicit RecordingNotifier(std::vector<NotificationRequest>& posted) : posted_(posted) {}

    void setNotificationCategories(std::vector<NotificationCategory>) override {}
    void requestAuthorization(AuthorizationCompletion completion) override {
        completion(true, std::nullopt);
    }
    void add(const NotificationRequest& request, DeliveryCompletion completion) override {
        posted_.push_back(request);
        if (completion) {
            completion(std::nullopt);
        }
    }

private:
    std::vector<NotificationRequest>& posted_;
};

// The reasons of one kind, with and without the targets they may name. The
// switch has no default, so a new kind does not build until it is listed.
std::vector<Reason> examplesOf(Reason::Kind kind) {
    const Target editor{1, QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")};
    const Target terminal{2, QStringLiteral("kitty"), std::nullopt};
    switch (kind) {
    case Reason::Kind::targetApplicationChanged:
        return {Reason::targetApplicationChanged(editor, terminal),
                Reason::targetApplicationChanged(editor, std::nullopt),
                Reason::targetApplicationChanged(std::nullopt, terminal),
                Reason::targetApplicationChanged(std::nullopt, std::nullopt),
                Reason::targetApplicationChanged(Target{}, Target{})};
    case Reason::Kind::autoPasteDisabled:
        return {Reason::autoPasteDisabled()};
    case Reason::Kind::accessibilityUnavailable:
        return {Reason::accessibilityUnavailable()};
    case Reason::Kind::focusedTextFieldUnavailable:
        return {Reason::focusedTextFieldUnavailable()};
    case Reason::Kind::noKeystrokeRoad:
        return {Reason::noKeystrokeRoad()};
    case Reason::Kind::keystrokesRefused:
        return {Reason::keystrokesRefused()};
    case Reason::Kind::remoteInputFailed:
        return {Reason::remoteInputFailed()};
    case Reason::Kind::targetWindowNotActivated:
        return {Reason::targetWindowNotActivated(editor),
                Reason::targetWindowNotActivated(std::nullopt)};
    }
    return {};
}

std::vector<Reason> everyReason() {
    std::vector<Reason> reasons;
    for (const Reason::Kind kind :
         {Reason::Kind::targetApplicationChanged, Reason::Kind::autoPasteDisabled,
          Reason::Kind::accessibilityUnavailable, Reason::Kind::focusedTextFieldUnavailable,
          Reason::Kind::noKeystrokeRoad, Reason::Kind::keystrokesRefused,
          Reason::Kind::remoteInputFailed, Reason::Kind::targetWindowNotActivated}) {
        for (Reason reason : examplesOf(kind)) {
            reasons.push_back(std::move(reason));
        }
    }
    return reasons;
}

class CompletionCopyDetailTests : public testing::Test {
protected:
    // The notice posted for a dictation delivered by plan while another
    // application is in front; its body leads with what the user is told
    // about the delivery.
    QString noticeBodyFor(const TextInsertionPlan& plan) {
        posted_.clear();
        CompletionNotice notice(notifications_, [] { return false; });
        notice.post(QStringLiteral("hello world"), plan);
        return posted_.empty() ? QString() : posted_.back().body;
    }

    // The notice of a paste that no road carried: posted as the copy's once
    // the paste settles, and only then.
    QString settledNoticeBodyFor(const TextInsertionPlan& copy) {
        posted_.clear();
        CompletionNotice notice(notifications_, [] { return false; });
        notice.post(
            QStringLiteral("hello world"),
            TextInsertionPlan::paste(QStringLiteral("hello world"), std::nullopt, false, false));
        if (!posted_.empty()) {
            return QString();
        }
        notice.settle(copy);
        return posted_.size() == 1 ? posted_.back().body : QString();
    }

    QTemporaryDir folder_;
    std::vector<NotificationRequest> posted_;
    NotificationManager notifications_{
        std::make_shared<UserDefaultsStore>(folder_.filePath(QStringLiteral("defaults.json"))),
        std::make_unique<RecordingNotifier>(posted_), [] {
        }};
};

TEST_F(CompletionCopyDetailTests, EveryCopyBeginsCopiedToClipboardWhereverItIsShown) {
    for (const Reason& reason : everyReason()) {
        const std::optional<QString> detail = reason.userFacingDetail();
        ASSERT_TRUE(detail.has_value());
        SCOPED_TRACE(detail->toStdString());
        EXPECT_TRUE(detail->startsWith(copiedToClipboard));
        EXPECT_TRUE(Reason::isCopyDetail(*detail));

        const TextInsertionPlan copy =
            TextInsertionPlan::copy(QStringLiteral("hello world"), reason);
        const CompletionSummary summary = CompletionSummary::forPlan(copy, 2);
        EXPECT_EQ(summary.detail, detail);
        EXPECT_EQ(CompletionSummary::clipboardNote(summary.detail), detail);
        EXPECT_EQ(FeedbackDismissal::completionDelay(summary.detail, false),
                  FeedbackDismissal::Duration(8s));

        EXPECT_TRUE(noticeBodyFor(copy).startsWith(*detail + u'\n'))
            << noticeBodyFor(copy).toStdString();
        EXPECT_TRUE(settledNoticeBodyFor(copy).startsWith(*detail + u'\n'))
            << settledNoticeBodyFor(copy).toStdString();
    }
}

TEST_F(CompletionCopyDetailTests, NoOtherDetailIsTakenForACopy) {
    const TextInsertionPlan paste =
        TextInsertionPlan::paste(QStringLiteral("hello world"), std::nullopt, false, false);
    struct Case {
        const char* name;
        std::optional<QString> detail;
        // The pill still shows the note beside its mark.
        bool noted;
    };
    const Case cases[] = {
        {"a paste on its way", CompletionSummary::forPlan(paste, 2).detail, false},
        {"nothing to deliver", CompletionSummary::forPlan(TextInsertionPlan::none(), 0).detail,
         false},
        {"the running notes", QStringLiteral("Added to running notes."), false},
        {"the desktop still asks", CompletionSummary::waitingDetail, true},
        {"no detail", std::nullopt, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_FALSE(testCase.detail && Reason::isCopyDetail(*testCase.detail));
        EXPECT_EQ(CompletionSummary::clipboardNote(testCase.detail).has_value(), testCase.noted);
        EXPECT_EQ(FeedbackDismissal::completionDelay(testCase.detail, false),
                  FeedbackDismissal::Duration(2s));
    }
    EXPECT_FALSE(noticeBodyFor(paste).contains(copiedToClipboard))
        << noticeBodyFor(paste).toStdString();
}

// A paste that waits for the desktop (its question before the first
// paste) is not announced as complete while it waits: its notice comes once,
// when the paste went out, and a paste the next dictation overtook is never
// announced.
TEST_F(CompletionCopyDetailTests, APasteIsAnnouncedOnceItWentOutNeverWhileItWaits) {
    const TextInsertionPlan paste =
        TextInsertionPlan::paste(QStringLiteral("hello world"), std::nullopt, false, false);
    CompletionNotice notice(notifications_, [] { return false; });
    posted_.clear();

    notice.post(QStringLiteral("hello world"), paste);
    EXPECT_TRUE(posted_.empty()) << posted_.front().title.toStdString();
    notice.settle(paste);
    ASSERT_EQ(posted_.size(), 1U);
    EXPECT_EQ(posted_[0].title, QStringLiteral("Transcription Complete"));
    EXPECT_FALSE(posted_[0].body.contains(copiedToClipboard)) << posted_[0].body.toStdString();
    notice.settle(paste);
    EXPECT_EQ(posted_.size(), 1U);

    notice.post(QStringLiteral("first words"), paste);
    notice.post(QStringLiteral("second words"), paste);
    notice.settle(paste);
    EXPECT_EQ(posted_.size(), 2U);
}

} // namespace
} // namespace velmora
