/*
 * Keeps the listening pill's control row and, under it, either the streaming text, the fallback
 * notice or nothing. setSecondRow stores the confirmed and live text, decides what shows and sets
 * the heights, then hands over to layOutStreamingText, which cuts the text to the width. A resize
 * runs only that last step again, from the stored strings. When the streaming row appears, an
 * animation driver feeds its progress to the slide effect.
 */
#include "RecordingPillRecordingContent.h"

#include "RecordingPillRoundButton.h"
#include "RecordingPillSlideEffect.h"
#include "RecordingPillStateDot.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "WaveformView.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

namespace {

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

bool fits(const QString& text, const QFont& font, int width, int lines) {
    const QFontMetrics metrics(font);
    // The height is made huge so that only the width causes wrapping, and a single overlong word
    // breaks instead of running past the edge. With a line spacing of 14 px and a limit of 2, text
    // up to 28 px high fits.
    const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 1'000'000),
                                              Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    return bounds.height() <= metrics.lineSpacing() * lines;
}

} // namespace

RecordingPillRecordingContent::RecordingPillRecordingContent(int baseHeight, ContinuousClock& clock,
                                                             bool reduceMotion, QWidget* parent)
    : QWidget(parent)
    , baseHeight_(baseHeight)
    , controlRow_(new QWidget(this))
    , label_(new QLabel(controlRow_))
    , waveform_(new WaveformView({}, 7, controlRow_, clock))
    , timer_(new QLabel(controlRow_))
    , pauseButton_(new RecordingPillRoundButton(
          QStringLiteral("pause.fill"), VLColor::withOpacity(VLColor::warning(), 0.2),
          VLColor::warning(), QStringLiteral("Pause recording"), controlRow_))
    , stopButton_(new RecordingPillRoundButton(
          QStringLiteral("stop.fill"), VLColor::withOpacity(VLColor::error(), 0.75),
          VLColor::textOnColor(), QStringLiteral("Stop recording"), controlRow_))
    , streaming_(new QLabel(this))
    , streamingEffect_(new RecordingPillSlideEffect(!reduceMotion, streaming_))
    , streamingEntrance_(std::make_unique<VLAnimationDriver>(clock, 1.0))
    , notice_(new QLabel(this)) {
    auto* row = new QHBoxLayout(controlRow_);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    row->addWidget(new RecordingPillStateDot(VLColor::primary(), controlRow_));
    label_->setFont(VLFont::font(12, QFont::DemiBold, VLFont::Design::rounded));
    setTextColor(label_, VLColor::textPrimary());
    row->addWidget(label_);
    row->addWidget(waveform_, 1);
    timer_->setFont(VLFont::font(11, QFont::Medium, VLFont::Design::monospaced));
    timer_->setObjectName(QStringLiteral("timerLabel"));
    row->addWidget(timer_);
    pauseButton_->setObjectName(QStringLiteral("pauseButton"));
    stopButton_->setObjectName(QStringLiteral("stopButton"));
    row->addWidget(pauseButton_);
    row->addWidget(stopButton_);

    streaming_->setFont(VLFont::font(11));
    streaming_->setObjectName(QStringLiteral("streamingText"));
    streaming_->setTextFormat(Qt::RichText);
    streaming_->setWordWrap(true);
    streaming_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // The width hint is ignored, so a long transcript cannot widen the pill; the text is cut to
    // the width instead.
    streaming_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    streaming_->setContentsMargins(0, 4, 0, 0);
    streaming_->setGraphicsEffect(streamingEffect_);
    connect(streamingEntrance_.get(), &VLAnimationDriver::valueChanged, streamingEffect_,
            &RecordingPillSlideEffect::setProgress);
    notice_->setFont(VLFont::font(11));
    notice_->setObjectName(QStringLiteral("fallbackNotice"));
    setTextColor(notice_, VLColor::textTertiary());
    notice_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(controlRow_);
    auto* second = new QVBoxLayout;
    second->setContentsMargins(16, 0, 16, 8);
    second->addWidget(streaming_);
    second->addWidget(notice_);
    column->addLayout(second);
    column->addStretch(1);
    // Starts with no text, which also hides both labels explicitly, so showing the pill later does
    // not bring them up.
    setSecondRow({}, {}, {}, std::nullopt);
}

RecordingPillRecordingContent::~RecordingPillRecordingContent() = default;

void RecordingPillRecordingContent::setLabel(const QString& label) {
    label_->setText(label);
}

void RecordingPillRecordingContent::setLevels(std::vector<float> levels) {
    waveform_->setLevels(std::move(levels));
}

void RecordingPillRecordingContent::setTimer(const QString& text, bool approachingLimit) {
    timer_->setText(text);
    setTextColor(timer_, approachingLimit ? VLColor::warning() : VLColor::textTertiary());
    // Colour alone tells a screen reader nothing, so the warning is also given in words, and
    // cleared when it no longer applies.
    timer_->setAccessibleDescription(approachingLimit ? QStringLiteral("approaching time limit")
                                                      : QString());
}

void RecordingPillRecordingContent::setSecondRow(const QString& partialText,
                                                 const QString& confirmedText,
                                                 const QString& liveText,
                                                 const std::optional<QString>& notice) {
    // partialText only decides whether the row shows; the words drawn in it come from
    // confirmedText and liveText. While it is not empty, a notice is held back.
    const bool streaming = !partialText.isEmpty();
    const bool showsNotice = !streaming && notice.has_value();
    hasTextContent_ = !partialText.isEmpty() || notice.has_value();
    confirmedText_ = confirmedText;
    liveText_ = liveText;
    // Only the change from hidden to shown starts the entrance, so further words do not restart
    // it. The test has to come before setVisible below, and isHidden() looks at the row's own
    // flag, not at whether the pill is on screen.
    if (streaming && streaming_->isHidden()) {
        // The row rises in from the bottom edge with a fade (a fade alone
        // under reduced motion).
        streamingEntrance_->animate(
            0.0, 1.0,
            VLAnimationPreset::timed(
                VLAnimationPreset::easeOut(),
                std::chrono::milliseconds(qRound(streamingEntranceSeconds * 1000)), false));
        // Puts the row at its starting point at once, so the first frame does not depend on when
        // the driver reports its first value.
        streamingEffect_->setProgress(0.0);
    }
    streaming_->setVisible(streaming);
    notice_->setVisible(showsNotice);
    if (showsNotice) {
        notice_->setText(
            notice_->fontMetrics().elidedText(*notice, Qt::ElideRight, std::max(1, width() - 32)));
        notice_->setToolTip(*notice);
    }
    // One fixed row without text; the natural height with 8 px above it
    // otherwise, the level meter shrinking to make room.
    if (hasTextContent_) {
        // setFixedHeight in the other branch sets both bounds, so both must be released here or
        // the row would stay at the base height.
        controlRow_->setMinimumHeight(0);
        controlRow_->setMaximumHeight(QWIDGETSIZE_MAX);
        controlRow_->setContentsMargins(0, 8, 0, 0);
    } else {
        controlRow_->setFixedHeight(baseHeight_);
        controlRow_->setContentsMargins(0, 0, 0, 0);
    }
    waveform_->setFixedHeight(hasTextContent_ ? 14 : 20);
    layOutStreamingText();
}

QString RecordingPillRecordingContent::elidedAtHead(const QString& text, const QFont& font,
                                                    int width, int lines) {
    if (text.isEmpty() || fits(text, font, width, lines)) {
        return text;
    }
    // The longest tail that still fits, found by halving.
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        // Rounding up keeps the search moving: with low 3 and high 4 it tries 4, where rounding
        // down would try 3 and, if that fits, repeat forever.
        const qsizetype keep = (low + high + 1) / 2;
        if (fits(QChar(0x2026) + text.right(keep), font, width, lines)) {
            low = keep;
        } else {
            high = keep - 1;
        }
    }
    // If not even one character fits beside it, low is still 0 and the ellipsis is returned alone.
    return QChar(0x2026) + text.right(low);
}

void RecordingPillRecordingContent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutStreamingText();
}

void RecordingPillRecordingContent::layOutStreamingText() {
    const QString separator =
        !confirmedText_.isEmpty() && !liveText_.isEmpty() ? QStringLiteral(" ") : QString();
    const QString whole = confirmedText_ + separator + liveText_;
    if (streaming_->isHidden()) {
        // A hidden row keeps no rich-text document: the prepared pill waits
        // through every idle hour without one.
        streaming_->clear();
        streaming_->setAccessibleName(whole);
        return;
    }
    // 32 is the 16 px margin on both sides; the floor of 1 keeps the width positive while the
    // widget is still very narrow.
    const int available = std::max(1, width() - 32);
    const QString shown = elidedAtHead(whole, streaming_->font(), available, streamingLineLimit);
    // The cut falls in the confirmed part, the live part or both.
    const qsizetype liveStart = shown.size() - liveText_.size();
    // With "Hello" confirmed and "world" live, a shown "…lo world" has 9 characters, so the live
    // part starts at 9 - 5 = 4. If the cut reached the live part, as in "…rld", the result is -1
    // and everything shown takes the live colour.
    const QString confirmedShown = liveStart > 0 ? shown.left(liveStart) : QString();
    const QString liveShown = liveStart > 0 ? shown.mid(liveStart) : shown;
    // Escaping makes a < in the transcript appear as text, and the four-argument arg() replaces in
    // one pass, so a %1 among the words stays as it is.
    streaming_->setText(QStringLiteral("<span style=\"color:%1\">%2</span>"
                                       "<span style=\"color:%3\">%4</span>")
                            .arg(VLColor::textPrimary().name(), confirmedShown.toHtmlEscaped(),
                                 VLColor::textSecondary().name(), liveShown.toHtmlEscaped()));
    streaming_->setAccessibleName(whole);
}

} // namespace velmora
