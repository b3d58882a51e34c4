/*
 * Builds a settings page as one column of five sections and keeps its permission rows in step with
 * a shared PermissionsManager. The constructor settles the install context and the alternate
 * install path first, because the section builders read them, and connects the manager's signals
 * last. Row buttons only call into the manager; new states come back through its signals, not from
 * the click handlers. The paste row works differently: its state is pulled from a callback when
 * the row is built and again after its button is pressed.
 */
#include "PermissionsSettingsView.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "Velmora/Views/Settings/General/RunningNotesPathLabel.h"
#include "Velmora/Views/Settings/PermissionRow.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Meetings/Presentation/MeetingAvailability.h"
#include "VelmoraCore/Permissions/PermissionBundleRevealPolicy.h"
#include "VelmoraCore/Permissions/PermissionExperienceCopy.h"
#include "VelmoraCore/Permissions/PermissionRowCopy.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

namespace velmora {

namespace {

constexpr int pageSpacing = 24;
// The stability row's symbol column.
constexpr int stabilitySymbolWidth = 16;

QString product() {
    return AppBranding::displayName;
}

// A button of the install path row: prominent or bordered, small, with its
// help as tooltip.
QPushButton* revealButton(const QString& text, const QString& help, const char* objectName,
                          bool prominent) {
    // The button starts without a parent. The layout it is put in hands it to the widget that
    // layout belongs to, so a caller must place it for it to be owned.
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setFont(VLFont::font(VLTypeSize::caption));
    button->setToolTip(help);
    // In a QDialog an auto-default button can be pressed by Enter while focus is elsewhere.
    // Turning that off means only a direct press runs the action.
    button->setAutoDefault(false);
    if (prominent) {
        VLStyleSheet::applyProminentButton(*button, VLStyleSheet::ControlSize::small);
    } else {
        VLStyleSheet::applyBorderedButton(*button, VLStyleSheet::ControlSize::small);
    }
    VLPointerStyle::apply(*button);
    return button;
}

// A path given as a file address and read back as a path.
QString throughFileURL(const QString& path) {
    return QUrl::fromLocalFile(path).toLocalFile();
}

} // namespace

// The environment is taken by value so that its callbacks and desktop pointer can be moved into
// members. permissions_ and clock_ are held as references, so both objects must outlive the page,
// while the shared desktop pointer keeps its own object alive.
PermissionsSettingsView::PermissionsSettingsView(Environment environment, QWidget* parent)
    : QWidget(parent)
    , permissions_(requiredService(environment.permissions, "permissions"))
    , installContext_(environment.installContext ? *environment.installContext
                                                 : AppInstallContext::current())
    , channel_(environment.channel)
    , desktop_(requiredService(std::move(environment.desktop), "desktop actions"))
    , clock_(requiredService(environment.clock, "clock"))
    , pasteIntoOtherApps_(std::move(environment.pasteIntoOtherApps))
    , allowAskingToTypeAgain_(std::move(environment.allowAskingToTypeAgain)) {
    setObjectName(QStringLiteral("permissionsSettingsView"));
    const QString preferred = installContext_.preferredPermissionBundlePath();
    // Must run before buildInstallPathSection, which decides from this result whether to make the
    // second button. An empty preferred path short-circuits the test, so the file system is not
    // asked about it and it counts as not existing.
    alternateStableInstallPath_ = PermissionBundleRevealPolicy::alternateStableBundlePath(
        throughFileURL(installContext_.bundlePath), preferred,
        !preferred.isEmpty() && QFileInfo::exists(preferred));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(pageSpacing);
    column->addWidget(buildStabilitySection());
    column->addWidget(buildPermissionsSection());
    column->addWidget(buildLiveMeetingsSection());
    column->addWidget(buildActionsSection());
    column->addWidget(buildInstallPathSection());
    connectPermissions();
}

// Worked out on each call from the constant install context, so the path label and the reveal
// button agree. The policy picks the path first and the round trip through a file address comes
// after.
QString PermissionsSettingsView::activeBundlePath() const {
    return throughFileURL(
        PermissionBundleRevealPolicy::activeBundlePathToReveal(installContext_.bundlePath));
}

void PermissionsSettingsView::revealActiveApp() const {
    // toStdString encodes as UTF-8, so folder names outside ASCII reach the desktop service whole.
    desktop_->revealFile(activeBundlePath().toStdString());
}

// Does nothing when no alternate copy was found, so it can be called whether or not its button was
// made.
void PermissionsSettingsView::revealStableInstall() const {
    if (alternateStableInstallPath_) {
        desktop_->revealFile(alternateStableInstallPath_->toStdString());
    }
}

// Keeps no pointer to its labels: everything shown here comes from the constant install context,
// so the row needs no update after it is built and connectPermissions leaves it out.
QWidget* PermissionsSettingsView::buildStabilitySection() {
    auto* section = new SSection(clock_, QStringLiteral("Permission Stability"),
                                 installContext_.permissionStabilityFooter());
    section->setObjectName(QStringLiteral("permissionStabilitySection"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("permissionStabilityRow"));
    content->setToolTip(stabilityHelp);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::medium);

    // Both conditions must hold. A copy in the applications place without a stable signature gets
    // the warning triangle, and so does a signed copy that runs from elsewhere.
    const bool stable =
        installContext_.isStableApplicationsInstall() && installContext_.hasStableCodeSignature();
    const QString symbol = stable ? QStringLiteral("checkmark.shield.fill")
                                  : QStringLiteral("exclamationmark.triangle.fill");
    const QColor& tint = stable ? VLColor::primary() : VLColor::warning();
    auto* mark = new QLabel;
    mark->setObjectName(QStringLiteral("permissionStabilitySymbol"));
    // The symbol name and tint are also stored as dynamic properties, because neither can be read
    // back from the finished pixmap.
    mark->setProperty("symbol", symbol);
    mark->setProperty("tint", tint);
    QPixmap drawn = SymbolIcon::pixmap(symbol, tint, stabilitySymbolWidth, devicePixelRatioF());
    // The ratio makes Qt measure the pixmap in logical pixels. At ratio 2 a bitmap 32 pixels wide
    // takes up 16, which fits the fixed column; untagged it would take 32 and be cut off.
    drawn.setDevicePixelRatio(devicePixelRatioF());
    mark->setPixmap(drawn);
    mark->setFixedWidth(stabilitySymbolWidth);
    mark->setAccessibleName(QString());
    // Top alignment keeps the symbol beside the title when the detail text wraps onto several
    // lines.
    row->addWidget(mark, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(VLSpacing::xSmall);
    auto* title =
        new VLLabel(installContext_.permissionStabilityTitle(),
                    VLFont::font(VLTypeSize::callout, QFont::Medium), VLColor::textPrimary());
    title->setObjectName(QStringLiteral("permissionStabilityTitle"));
    title->setWordWrap(true);
    auto* detail = new VLLabel(installContext_.permissionStabilityDetail(),
                               VLFont::font(VLTypeSize::caption), VLColor::textSecondary());
    detail->setObjectName(QStringLiteral("permissionStabilityDetail"));
    detail->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(detail);
    // The stretch factor of 1 gives the texts all the width the symbol leaves, which the wrapping
    // labels need to break their lines sensibly.
    row->addLayout(texts, 1);
    section->addWidget(new SRow(content, nullptr, clock_));
    return section;
}

// Each row receives its current status and two callbacks, one that requests the permission and one
// that opens its settings. When either runs is left to PermissionRow. The callbacks hold the
// manager's address, so the manager must live as long as the rows.
QWidget* PermissionsSettingsView::buildPermissionsSection() {
    auto* section = new SSection(clock_, QStringLiteral("Permissions"),
                                 PermissionExperienceCopy::requiredVsOptionalSummary());
    section->setObjectName(QStringLiteral("permissionsSection"));
    PermissionsManager* permissions = &permissions_;
    // The microphone request is the one here that returns a coroutine task. Passing this as the
    // context ties the continuation to the page, so it is not run if the page is destroyed before
    // the answer arrives.
    microphone_ = new PermissionRow(
        QStringLiteral("Microphone"),
        QStringLiteral("Required to capture speech for transcription"),
        permissions->microphoneStatus(),
        [this, permissions] {
            // The manager publishes the answer; the result is not needed.
            QCoro::connect(permissions->requestMicrophone(), this, [](bool) {});
        },
        [permissions] { permissions->openMicrophoneSettings(); });
    microphone_->setObjectName(QStringLiteral("microphonePermissionRow"));
    // This sets the note for the first showing; the soundServerMissingChanged handler in
    // connectPermissions sets it again later.
    microphone_->setRestrictionNote(permissions->microphoneRestrictionNote());
    // On Wayland the X display's permissions reach only Xwayland's apps.
    const bool waylandSession = pasteIntoOtherApps_ && pasteIntoOtherApps_().waylandSession;
    // Title, description and unavailable note come from one copy object, so they speak of the same
    // kind of session. Without the paste callback waylandSession is false and the other wording is
    // used. The session is asked once, so these texts stay as built.
    const PermissionRowCopy paste = PermissionRowCopy::pasteAccess(waylandSession);
    accessibility_ = new PermissionRow(
        paste.title, paste.description, permissions->accessibilityStatus(),
        [permissions] { permissions->requestAccessibility(); },
        [permissions] { permissions->openAccessibilitySettings(); });
    accessibility_->setObjectName(QStringLiteral("accessibilityPermissionRow"));
    accessibility_->setUnavailableNote(paste.unavailable);
    const PermissionRowCopy keyboard = PermissionRowCopy::keyboardAccess(waylandSession);
    inputMonitoring_ = new PermissionRow(
        keyboard.title, keyboard.description, permissions->inputMonitoringStatus(),
        [permissions] { permissions->requestInputMonitoring(); },
        [permissions] { permissions->openInputMonitoringSettings(); });
    inputMonitoring_->setObjectName(QStringLiteral("inputMonitoringPermissionRow"));
    inputMonitoring_->setUnavailableNote(keyboard.unavailable);
    // The order of this list is the order on the page. All three pointers must be set by now, as
    // each row is wrapped in an SRow here.
    for (PermissionRow* row : {microphone_, accessibility_, inputMonitoring_}) {
        section->addWidget(new SRow(row, nullptr, clock_));
    }
    // showPasteIntoOtherApps calls the callback without testing it, so the row may exist only when
    // there is one. Otherwise pasteRow_ and its labels stay null, and pasteIntoOtherAppsRow()
    // returns null.
    if (pasteIntoOtherApps_) {
        section->addWidget(new SRow(buildPasteIntoOtherAppsRow(), nullptr, clock_));
    }
    return section;
}

// Creates the labels empty and fills them through showPasteIntoOtherApps at the end, the same path
// the button uses later, so the first showing and the later ones follow one set of rules.
QWidget* PermissionsSettingsView::buildPasteIntoOtherAppsRow() {
    pasteRow_ = new QWidget;
    pasteRow_->setObjectName(QStringLiteral("pasteIntoOtherAppsRow"));
    auto* row = new QHBoxLayout(pasteRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::medium);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(VLSpacing::xxSmall);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(VLSpacing::medium);
    titleLine->addWidget(new VLLabel(PasteIntoOtherApps::title, VLFont::font(VLTypeSize::headline),
                                     VLColor::textPrimary()));
    pasteValue_ = new VLLabel(QString(), VLFont::font(VLTypeSize::caption, QFont::Medium),
                              VLColor::primary());
    pasteValue_->setObjectName(QStringLiteral("pasteIntoOtherAppsRoad"));
    titleLine->addWidget(pasteValue_);
    // The stretch takes up the spare width, so the value sits right after the title instead of
    // drifting across the row.
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    pasteDetail_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textSecondary());
    pasteDetail_->setObjectName(QStringLiteral("pasteIntoOtherAppsDetail"));
    pasteDetail_->setWordWrap(true);
    texts->addWidget(pasteDetail_);
    row->addLayout(texts, 1);
    askAgain_ = revealButton(PasteIntoOtherApps::askAgainText,
                             QStringLiteral("Let the next dictation ask the desktop again"),
                             "pasteIntoOtherAppsAskAgain", false);
    // The order matters: asking is allowed first and the status read afterwards, so the row shows
    // what the call led to. Without an allowAskingToTypeAgain_ callback a press only reads the
    // status again.
    connect(askAgain_, &QPushButton::clicked, this, [this] {
        if (allowAskingToTypeAgain_) {
            allowAskingToTypeAgain_();
        }
        showPasteIntoOtherApps();
    });
    // The button must be in the layout before showPasteIntoOtherApps runs. Making a widget without
    // a parent visible would open it as a window of its own.
    row->addWidget(askAgain_, 0, Qt::AlignTop);
    showPasteIntoOtherApps();
    return pasteRow_;
}

// Asks for the status afresh and keeps no copy of it. It needs the finished row and a callback:
// the labels and the button are used without null checks, and calling an empty std::function
// throws std::bad_function_call.
void PermissionsSettingsView::showPasteIntoOtherApps() {
    const PasteIntoOtherApps::Status status = pasteIntoOtherApps_();
    const PasteIntoOtherApps shown = PasteIntoOtherApps::describe(status);
    pasteValue_->setText(shown.value);
    // A way that works reads as the accent; none, a refusal or a failure as a
    // warning.
    pasteValue_->setColor(shown.needsAttention ? VLColor::warning() : VLColor::primary());
    pasteDetail_->setText(shown.detail);
    // A hidden widget takes no room in a Qt layout, so the texts gain the button's width when
    // asking again is not offered.
    askAgain_->setVisible(shown.offersAskingAgain);
}

QWidget* PermissionsSettingsView::buildLiveMeetingsSection() {
    auto* section = new SSection(
        clock_, QStringLiteral("Live Meetings"),
        QStringLiteral("System audio is only for live meetings: ") + product() +
            QStringLiteral(" records other apps' sound from the sound server's monitor source, "
                           "never the screen. Dictation and imported-file meetings do not need "
                           "it."));
    section->setObjectName(QStringLiteral("liveMeetingsSection"));
    // The channel is fixed at construction, so the choice between a working row and a plain note
    // holds for the page's whole life. In the second case screenRecording_ stays null, and users
    // of screenRecordingRow() must expect that.
    if (MeetingAvailability::liveCaptureSupported(channel_)) {
        PermissionsManager* permissions = &permissions_;
        screenRecording_ = new PermissionRow(
            QStringLiteral("System Audio"),
            QStringLiteral("Optional today. Lets ") + product() +
                QStringLiteral(" capture app/system audio separately from your microphone for "
                               "live meetings on Linux"),
            permissions->screenRecordingStatus(),
            [permissions] { permissions->requestScreenRecording(); },
            [permissions] { permissions->openScreenRecordingSettings(); });
        screenRecording_->setObjectName(QStringLiteral("screenRecordingPermissionRow"));
        section->addWidget(new SRow(screenRecording_, nullptr, clock_));
        return section;
    }
    // The note replaces the row in the same section, so the page keeps its five sections in either
    // case. It has no status and no button, and nothing updates it.
    auto* note = new QWidget;
    note->setObjectName(QStringLiteral("screenRecordingUnavailable"));
    auto* lines = new QVBoxLayout(note);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(VLSpacing::xxSmall);
    lines->addWidget(new VLLabel(QStringLiteral("System Audio"), VLFont::font(VLTypeSize::headline),
                                 VLColor::textPrimary()));
    auto* detail = new VLLabel(QStringLiteral("Live meetings are not part of this build. File "
                                              "imports still work on this computer today."),
                               VLFont::font(VLTypeSize::caption), VLColor::textTertiary());
    detail->setObjectName(QStringLiteral("screenRecordingUnavailableDetail"));
    detail->setWordWrap(true);
    lines->addWidget(detail);
    section->addWidget(new SRow(note, nullptr, clock_));
    return section;
}

QWidget* PermissionsSettingsView::buildActionsSection() {
    auto* section = new SSection(
        clock_, QStringLiteral("Actions"),
        QStringLiteral("Use these if permissions were denied or need to be re-granted after an "
                       "update."));
    section->setObjectName(QStringLiteral("permissionActionsSection"));
    auto* refresh = new QPushButton(QStringLiteral("Refresh Permission Status"));
    refresh->setObjectName(QStringLiteral("refreshPermissionStatusButton"));
    refresh->setFont(VLFont::font(VLTypeSize::caption));
    refresh->setToolTip(QStringLiteral("Re-check all permission statuses"));
    refresh->setAccessibleName(QStringLiteral("Refresh all permission statuses"));
    refresh->setAutoDefault(false);
    VLStyleSheet::applyBorderedButton(*refresh, VLStyleSheet::ControlSize::small,
                                      VLStyleSheet::Tint::tinted);
    VLPointerStyle::apply(*refresh);
    // The handler does not touch the rows. Statuses that change as a result arrive through the
    // signals joined in connectPermissions.
    connect(refresh, &QPushButton::clicked, this, [this] { permissions_.refreshAll(); });
    // This SRow is given a layout rather than a widget. The stretch after the button keeps it at
    // its natural width at the leading edge.
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(refresh);
    line->addStretch(1);
    section->addWidget(new SRow(line, nullptr, clock_));
    return section;
}

QWidget* PermissionsSettingsView::buildInstallPathSection() {
    // The stability section above already says that the place it runs from
    // changes nothing; this one only shows where that place is.
    auto* section = new SSection(clock_, QStringLiteral("Install Path"),
                                 QStringLiteral("Where this copy of ") + product() +
                                     QStringLiteral(" runs from."));
    section->setObjectName(QStringLiteral("installPathSection"));
    auto* content = new QWidget;
    auto* lines = new QVBoxLayout(content);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(VLSpacing::small);

    auto* path = new RunningNotesPathLabel;
    path->setObjectName(QStringLiteral("activeBundlePath"));
    // The palette is copied, changed in one role and set back, so the label's other colours stay
    // as they were.
    QPalette colors = path->palette();
    colors.setColor(QPalette::WindowText, VLColor::textTertiary());
    path->setPalette(colors);
    path->setPath(activeBundlePath());
    lines->addWidget(path);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(VLSpacing::small);
    QPushButton* active = revealButton(QStringLiteral("Reveal Active App in File Manager"),
                                       QStringLiteral("Show the running app bundle in the file "
                                                      "manager"),
                                       "revealActiveAppButton", true);
    connect(active, &QPushButton::clicked, this, [this] { revealActiveApp(); });
    buttons->addWidget(active);
    // The button is left out, not disabled, when there is no alternate copy. revealStableInstall
    // makes the same test again because it is public and can be called without the button.
    if (alternateStableInstallPath_) {
        QPushButton* stable =
            revealButton(QStringLiteral("Reveal Stable Install"),
                         QStringLiteral("Show the preferred installed copy in the file manager"),
                         "revealStableInstallButton", false);
        connect(stable, &QPushButton::clicked, this, [this] { revealStableInstall(); });
        buttons->addWidget(stable);
    }
    buttons->addStretch(1);
    lines->addLayout(buttons);
    section->addWidget(new SRow(content, nullptr, clock_));
    return section;
}

// Each handler takes the new status from the signal and passes it to its row. The first three rows
// are used without a null check, so this must run after buildPermissionsSection. With this as the
// context Qt drops the connections when the page is destroyed, so a manager that lives longer does
// not call into it.
void PermissionsSettingsView::connectPermissions() {
    connect(&permissions_, &PermissionsManager::microphoneStatusChanged, this,
            [this](PermissionStatus status) { microphone_->setStatus(status); });
    // The handler asks the manager for the note again rather than build it from the signal, so the
    // wording has a single source.
    connect(&permissions_, &PermissionsManager::soundServerMissingChanged, this,
            [this] { microphone_->setRestrictionNote(permissions_.microphoneRestrictionNote()); });
    connect(&permissions_, &PermissionsManager::accessibilityStatusChanged, this,
            [this](PermissionStatus status) { accessibility_->setStatus(status); });
    connect(&permissions_, &PermissionsManager::inputMonitoringStatusChanged, this,
            [this](PermissionStatus status) { inputMonitoring_->setStatus(status); });
    connect(&permissions_, &PermissionsManager::screenRecordingStatusChanged, this,
            [this](PermissionStatus status) {
                // The signal is connected whether or not live capture is supported, so the row may
                // be missing when a status change arrives.
                if (screenRecording_ != nullptr) {
                    screenRecording_->setStatus(status);
                }
            });
}

} // namespace velmora
