/*
 * Shows who is signed in and lets the user sign in or out, refilling one fixed set of widgets
 * instead of rebuilding them. The constructor lays out the badge, two text lines and a button,
 * then render() fills them from the account manager's current account and runs again on each
 * sessionChanged. The button keeps no mode of its own: its handler asks the account manager again,
 * then starts a sign-out or opens the sign-in sheet. Neither path touches the labels, so the shown
 * state changes only through render().
 */
#include "AboutAccountSection.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLIconTile.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Account/SignInView.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/AppProfile/AppBranding.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

namespace velmora {

namespace {

// The badge's side.
constexpr int badgeSide = VLSpacing::xxLarge + VLSpacing::xSmall;
// Also the width and height used to centre the symbol in paintEvent(), so a value above badgeSide
// would cut it at the widget's edges.
constexpr int symbolSize = VLTypeSize::largeTitle;

// The account's initials on a tinted circle, or the person symbol when
// nobody is signed in.
class AccountBadge : public QWidget {
public:
    AccountBadge() {
        setFixedSize(badgeSide, badgeSide);
        setObjectName(QStringLiteral("accountBadge"));
    }

    // No value selects the person symbol, while an empty string still counts as initials and
    // paints a bare circle. The "initials" property reads as an empty string in both cases.
    void setInitials(std::optional<QString> initials) {
        initials_ = std::move(initials);
        setProperty("initials", initials_.value_or(QString()));
        update();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Returning early leaves the symbol without the tinted circle, which belongs to initials
        // only.
        if (!initials_) {
            const QPixmap symbol =
                SymbolIcon::pixmap(QStringLiteral("person.crop.circle"), VLColor::textTertiary(),
                                   symbolSize, devicePixelRatioF());
            painter.drawPixmap(QRect((width() - symbolSize) / 2, (height() - symbolSize) / 2,
                                     symbolSize, symbolSize),
                               symbol);
            return;
        }
        // Without a pen the circle gets no outline; the pen has to be set again below, or the
        // initials would not be drawn.
        painter.setPen(Qt::NoPen);
        painter.setBrush(VLColor::withOpacity(VLColor::primary(), VLIconTile::fillOpacity));
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(VLColor::primary());
        painter.setFont(VLFont::font(VLTypeSize::callout, QFont::Medium));
        painter.drawText(rect(), Qt::AlignCenter, *initials_);
    }

private:
    std::optional<QString> initials_;
};

// The user-perceived characters of text.
QStringList graphemes(const QString& text) {
    // The finder starts at position 0, so each boundary it reports ends the character begun at
    // start. An "e" with a separate combining accent followed by "b" has boundaries at 2 and 3 and
    // gives two entries. Empty text gives an empty list.
    QStringList characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        characters.append(text.mid(start, end - start));
        start = end;
    }
    return characters;
}

// Judges a character by its first code point, so a letter followed by combining accents still
// counts as a letter. toUcs4() joins surrogate pairs, which keeps letters outside the 16-bit range
// from being taken for separators.
bool isWordCharacter(const QString& character) {
    const QList<uint> codePoints = character.toUcs4();
    return !codePoints.isEmpty() && QChar::isLetterOrNumber(char32_t(codePoints.front()));
}

} // namespace

AboutAccountSection::AboutAccountSection(AccountManager& accountManager,
                                         AppDistributionChannel channel, ContinuousClock& clock,
                                         QWidget* parent)
    : QWidget(parent), accountManager_(accountManager), channel_(channel), clock_(clock) {
    setObjectName(QStringLiteral("aboutAccountSection"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* section = new SSection(
        clock_, QStringLiteral("Account"),
        QStringLiteral("Local dictation and dictation with your own provider keys work without "
                       "an account; signing in adds ") +
            AppBranding::displayName + QStringLiteral(" Cloud transcription."));
    outer->addWidget(section);

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(VLSpacing::medium);
    auto* badge = new AccountBadge;
    badge_ = badge;
    line->addWidget(badge_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(VLSpacing::xxSmall);
    firstLine_ = new VLLabel(QString(), VLFont::font(VLTypeSize::headline), VLColor::textPrimary());
    firstLine_->setObjectName(QStringLiteral("accountFirstLine"));
    firstLine_->setElided(true);
    secondLine_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textSecondary());
    secondLine_->setObjectName(QStringLiteral("accountSecondLine"));
    secondLine_->setElided(true);
    // A long name or address is cut, never widening the page.
    for (VLLabel* text : {firstLine_, secondLine_}) {
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(text);
    }
    line->addLayout(texts, 1);
    button_ = new QPushButton;
    button_->setObjectName(QStringLiteral("accountButton"));
    button_->setFont(VLFont::font(VLTypeSize::body));
    button_->setAutoDefault(false);
    VLPointerStyle::apply(*button_);
    line->addWidget(button_, 0, Qt::AlignVCenter);
    section->addWidget(new SRow(line, nullptr, clock_));

    // The first fill needs the badge, both labels and the button to exist, so it comes after the
    // layout; later fills come from the signal.
    render();
    connect(&accountManager_, &AccountManager::sessionChanged, this, [this] { render(); });
    connect(button_, &QPushButton::clicked, this, [this] { accountButtonPressed(); });
}

// Collects the first character of every word, then keeps two: "mary ann lee" collects m, a, l and
// gives "MA". Punctuation ends a word, so an address beginning "jane.doe" gives "JD", and "o'neil"
// gives "ON".
QString AboutAccountSection::initials(const Account& account) {
    const QString source = account.displayName && !account.displayName->isEmpty()
                               ? *account.displayName
                               : account.email;
    QStringList firstCharacters;
    bool inWord = false;
    for (const QString& character : graphemes(source)) {
        const bool wordCharacter = isWordCharacter(character);
        // Only the step from a non-word character into a word adds an entry; inWord holds the
        // state of the previous character.
        if (wordCharacter && !inWord) {
            firstCharacters.append(character);
        }
        inWord = wordCharacter;
    }
    // Reached also when a display name exists but has no letter or digit, such as "--". The
    // address then supplies just one character, not two word initials, and value(0) gives an empty
    // string if the address is empty too.
    if (firstCharacters.isEmpty()) {
        return graphemes(account.email).value(0).toUpper();
    }
    return firstCharacters.mid(0, 2).join(QString()).toUpper();
}

void AboutAccountSection::render() {
    // The cast holds because the constructor assigns badge_ once, from an AccountBadge; putting
    // another widget type there would break it.
    auto& badge = static_cast<AccountBadge&>(*badge_);
    const std::optional<Account> account = accountManager_.currentAccount();
    const QString product = AppBranding::displayName;
    if (account) {
        badge.setInitials(initials(*account));
        // Same choice of source as in initials(), so badge and first line agree. Without a display
        // name both lines show the address.
        const QString name = account->displayName && !account->displayName->isEmpty()
                                 ? *account->displayName
                                 : account->email;
        firstLine_->setText(name);
        firstLine_->setAccessibleName(name);
        secondLine_->setText(account->email);
        secondLine_->setAccessibleName(account->email);
        button_->setText(QStringLiteral("Sign out"));
        button_->setAccessibleName(QStringLiteral("Sign out of your ") + product +
                                   QStringLiteral(" account"));
        // The same button serves both states, so the description set by the signed-out branch has
        // to be cleared here.
        button_->setAccessibleDescription(QString());
        VLStyleSheet::applyBorderedButton(*button_, VLStyleSheet::ControlSize::regular,
                                          VLStyleSheet::Tint::warning);
        return;
    }
    badge.setInitials(std::nullopt);
    firstLine_->setText(notSignedInText);
    firstLine_->setAccessibleName(notSignedInText);
    const QString invitation =
        QStringLiteral("Sign in to use ") + product + QStringLiteral(" Cloud transcription.");
    secondLine_->setText(invitation);
    secondLine_->setAccessibleName(invitation);
    button_->setText(QStringLiteral("Sign in"));
    button_->setAccessibleName(QStringLiteral("Sign in to your ") + product +
                               QStringLiteral(" account"));
    button_->setAccessibleDescription(QStringLiteral("Open the ") + product +
                                      QStringLiteral(" sign-in sheet"));
    VLStyleSheet::applyProminentButton(*button_, VLStyleSheet::ControlSize::regular);
}

void AboutAccountSection::accountButtonPressed() {
    // The account is read at the moment of the click, not remembered from the last render().
    if (accountManager_.currentAccount()) {
        // The continuation is empty because the labels wait for sessionChanged instead of the end
        // of this task.
        QCoro::connect(accountManager_.signOut(), this, [] {});
        return;
    }
    showSignInSheet();
}

SignInView* AboutAccountSection::signInSheet() const {
    return signInSheet_.data();
}

void AboutAccountSection::showSignInSheet() {
    // One sheet at a time: a call while one exists does nothing. The QPointer turns null when the
    // sheet is deleted, which allows the next one.
    if (signInSheet_) {
        return;
    }
    // A successful sign-in closes the sheet; so does dismissing it. The
    // sheet belongs to the section and goes with it.
    auto* sheet = new SignInView(
        accountManager_,
        [this] {
            if (signInSheet_) {
                signInSheet_->close();
            }
        },
        this, channel_, clock_);
    // Deletion on close is what empties signInSheet_; without it a closed sheet would live on and
    // block every later call.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    signInSheet_ = sheet;
    sheet->open();
}

} // namespace velmora
