#include "MenuBarView.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLInteractiveButton.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Models/AppState.h"
#include "VelmoraCore/Configuration/Preferences/AppPreferences.h"
#include "VelmoraCore/Configuration/Presentation/MenuBarPresentationSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {
namespace {

QLabel* makeLabel(int pixelSize, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(VLFont::font(pixelSize));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

QString objectNameFor(const QString& action) {
    if (action == u"Open App") {
        return QStringLiteral("openAppButton");
    }
    if (action == u"Audio Devices") {
        return QStringLiteral("audioDevicesButton");
    }
    if (action == u"Settings") {
        return QStringLiteral("settingsButton");
    }
    return QStringLiteral("quitButton");
}

} // namespace

MenuBarView::MenuBarView(AppState& appState, std::function<WorkspaceReadiness()> readiness,
                         Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , appState_(appState)
    , readiness_(std::move(readiness))
    , callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("menuBarView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(VLSpacing::medium, VLSpacing::medium, VLSpacing::medium,
                               VLSpacing::medium);
    layout->setSpacing(VLSpacing::small);
    buildRecordControl();
    buildStatus();
    buildLastTranscription();
    layout->addStretch();
    buildFooter();
    connectState();
    refresh();
}

CaptureActivity MenuBarView::captureActivity(const RecordingState& state) {
    switch (state.stateCase()) {
    case RecordingState::Case::idle:
        return CaptureActivity::idle;
    case RecordingState::Case::starting:
        return CaptureActivity::starting;
    case RecordingState::Case::recording:
        return CaptureActivity::recording;
    case RecordingState::Case::paused:
        return CaptureActivity::paused;
    case RecordingState::Case::processing:
        return CaptureActivity::processing;
    case RecordingState::Case::complete:
        return CaptureActivity::complete;
    case RecordingState::Case::error:
        break;
    }
    return CaptureActivity::error;
}

void MenuBarView::buildRecordControl() {
    auto* row = new QHBoxLayout;
    recordButton_ = new VLInteractiveButton(this);
    recordButton_->setObjectName(QStringLiteral("recordButton"));
    recordButton_->setIconSize(QSize(VLTypeSize::title, VLTypeSize::title));
    recordDetail_ = makeLabel(VLTypeSize::caption, VLColor::textSecondary(), this);
    recordDetail_->setObjectName(QStringLiteral("recordDetailLabel"));
    row->addWidget(recordButton_, 1);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    layout()->addWidget(recordDetail_);
    connect(recordButton_, &QPushButton::clicked, this, [this] {
        const auto& callback =
            appState_.recordingState().stateCase() == RecordingState::Case::paused
                ? callbacks_.onResumeRecording
                : callbacks_.onRecord;
        if (callback) {
            callback();
        }
    });
}

void MenuBarView::buildStatus() {
    status_ = makeLabel(VLTypeSize::body, VLColor::textPrimary(), this);
    status_->setObjectName(QStringLiteral("statusLabel"));
    statusDetail_ = makeLabel(VLTypeSize::caption, VLColor::textSecondary(), this);
    statusDetail_->setObjectName(QStringLiteral("statusDetailLabel"));
    layout()->addWidget(status_);
    layout()->addWidget(statusDetail_);
}

void MenuBarView::buildLastTranscription() {
    lastTranscription_ = makeLabel(VLTypeSize::body, VLColor::textSecondary(), this);
    lastTranscription_->setObjectName(QStringLiteral("lastTranscriptionLabel"));
    lastTranscription_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout()->addWidget(lastTranscription_);
}

void MenuBarView::buildFooter() {
    auto* footer = new QHBoxLayout;
    footer->setSpacing(VLSpacing::xSmall);
    const std::array actions{callbacks_.onOpenApp, callbacks_.onOpenAudioDevices,
                             callbacks_.onOpenSettings, callbacks_.onQuit};
    const QStringList titles = MenuBarPresentationSupport::footerActions();
    for (qsizetype index = 0; index < titles.size() && index < qsizetype(actions.size()); ++index) {
        auto* button = new VLInteractiveButton(titles[index], this);
        button->setObjectName(objectNameFor(titles[index]));
        // Four actions share the popover's 320 points: caption-sized with
        // narrow sides, so "Audio Devices" is read in full.
        button->setFont(VLFont::font(VLTypeSize::caption));
        button->setStyleSheet(
            QStringLiteral("padding-left: %1px; padding-right: %1px;").arg(VLSpacing::xSmall));
        const std::function<void()> action = actions[static_cast<std::size_t>(index)];
        connect(button, &QPushButton::clicked, this, [action] {
            if (action) {
                action();
            }
        });
        footer->addWidget(button);
    }
    static_cast<QVBoxLayout*>(layout())->addLayout(footer);
}

void MenuBarView::connectState() {
    connect(&appState_, &AppState::recordingStateChanged, this, &MenuBarView::refresh);
    connect(&appState_, &AppState::lastTranscriptionChanged, this, &MenuBarView::refresh);
    connect(&appState_, &AppState::processingStageChanged, this, &MenuBarView::refresh);
}

void MenuBarView::refresh() {
    const CaptureActivity activity = captureActivity(appState_.recordingState());
    const MenuBarRecordControlPresentation control =
        MenuBarPresentationSupport::recordControl(activity, appState_.processingStage());
    recordButton_->setText(control.title);
    recordButton_->setIcon(
        SymbolIcon::icon(control.symbolName, VLColor::textPrimary(), VLTypeSize::title));
    recordButton_->setAccessibleName(control.accessibilityLabel);
    recordDetail_->setText(control.detail.value_or(QString()));
    recordDetail_->setVisible(control.detail.has_value());

    const WorkspaceReadiness readiness = readiness_ ? readiness_() : WorkspaceReadiness{};
    status_->setText(MenuBarPresentationSupport::compactStatus(readiness, activity));
    const std::optional<QString> detail =
        MenuBarPresentationSupport::compactDetail(readiness, AppPreferences::hotkeyDisplayString());
    statusDetail_->setText(detail.value_or(QString()));
    statusDetail_->setVisible(detail.has_value());

    lastTranscription_->setText(appState_.lastTranscription());
    lastTranscription_->setVisible(!appState_.lastTranscription().isEmpty());
}

} // namespace velmora
