/*
 * Shows one installed model as a row that is either marked as selected or offers the buttons to
 * use or delete it. The manager holds the selection; the row compares names with it on each
 * refresh and keeps no flag of its own. Use passes the name to the manager and then emits
 * selectionChanged. Delete first opens a confirmation box, and only its Delete button starts the
 * removal in the manager.
 */
#include "OllamaInstalledModelRow.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLInteractiveButton.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "VelmoraCore/Providers/LocalModelServer/OllamaModelManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {
namespace {

constexpr int checkmarkSize = VLTypeSize::title;
constexpr int trashSize = VLTypeSize::tag;

} // namespace

OllamaInstalledModelRow::OllamaInstalledModelRow(OllamaModel model, OllamaModelManager& manager,
                                                 ContinuousClock& clock, QWidget* parent)
    : OllamaModelRowFrame(clock, parent), model_(std::move(model)), manager_(manager) {
    setObjectName(QStringLiteral("ollamaInstalledModelRow"));
    // The labels and buttons must exist before setModel writes to them. From here on only model_
    // may be read, as the parameter model has been moved from.
    buildContent();
    setModel(model_);
    refreshSelection();
}

OllamaInstalledModelRow::~OllamaInstalledModelRow() = default;

void OllamaInstalledModelRow::buildContent() {
    auto* texts = new QVBoxLayout;
    texts->setSpacing(VLSpacing::xxSmall);
    name_ = new VLLabel(QString(), VLFont::font(VLTypeSize::body, QFont::Medium),
                        VLColor::textPrimary(), this);
    name_->setObjectName(QStringLiteral("modelName"));
    // A long name is shortened to fit; setModel puts the full one in the tooltip.
    name_->setElided(true);
    size_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this);
    size_->setObjectName(QStringLiteral("modelSize"));
    texts->addWidget(name_);
    texts->addWidget(size_);
    rowLayout().addLayout(texts, 1);

    checkmark_ = new QLabel(this);
    checkmark_->setObjectName(QStringLiteral("selectedCheckmark"));
    checkmark_->setPixmap(SymbolIcon::pixmap(QStringLiteral("checkmark.circle.fill"),
                                             VLColor::primary(), checkmarkSize,
                                             devicePixelRatioF()));
    checkmark_->setProperty("symbolName", QStringLiteral("checkmark.circle.fill"));
    rowLayout().addWidget(checkmark_);

    // Both buttons sit in one widget, so that refreshSelection can show or hide them with a single
    // call.
    actions_ = new QWidget(this);
    actions_->setObjectName(QStringLiteral("modelActions"));
    auto* actionsLayout = new QHBoxLayout(actions_);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(VLSpacing::small);

    auto* use = new VLInteractiveButton(QStringLiteral("Use"), actions_, clock());
    use->setObjectName(QStringLiteral("useButton"));
    use->setFlat(true);
    use->setFont(VLFont::font(VLTypeSize::caption));
    // Only the text colour is changed, on a copy of the button's own palette, so its other colours
    // stay.
    QPalette usePalette = use->palette();
    usePalette.setColor(QPalette::ButtonText, VLColor::primary());
    use->setPalette(usePalette);
    use->setToolTip(QStringLiteral("Switch to this Ollama model"));
    actionsLayout->addWidget(use);

    auto* trash = new VLInteractiveButton(actions_, clock());
    trash->setObjectName(QStringLiteral("deleteButton"));
    trash->setFlat(true);
    trash->setIcon(SymbolIcon::icon(QStringLiteral("trash"), VLColor::textTertiary(), trashSize));
    trash->setProperty("symbolName", QStringLiteral("trash"));
    trash->setToolTip(QStringLiteral("Delete this model"));
    trash->setAccessibleName(QStringLiteral("Delete model"));
    actionsLayout->addWidget(trash);
    rowLayout().addWidget(actions_);

    connect(use, &QPushButton::clicked, this, &OllamaInstalledModelRow::useModel);
    connect(trash, &QPushButton::clicked, this, &OllamaInstalledModelRow::confirmDeletion);
}

void OllamaInstalledModelRow::setModel(const OllamaModel& model) {
    model_ = model;
    name_->setText(model_.name);
    name_->setToolTip(model_.name);
    size_->setText(model_.sizeDescription());
    // A new name can change whether this row is the selected one.
    refreshSelection();
}

bool OllamaInstalledModelRow::isSelected() const {
    // Models are told apart by name alone. The answer can change without this row being touched,
    // so refreshSelection has to be called after the selection changes elsewhere.
    return model_.name == manager_.selectedModelName();
}

void OllamaInstalledModelRow::refreshSelection() {
    const bool selected = isSelected();
    name_->setColor(selected ? VLColor::primary() : VLColor::textPrimary());
    checkmark_->setVisible(selected);
    // The selected model offers neither button, so it can't be deleted from its row until another
    // one is selected and the row is refreshed.
    actions_->setVisible(!selected);
    setSelectedTint(selected);
}

void OllamaInstalledModelRow::useModel() {
    // Comes before the signal, so that a receiver refreshing its rows asks the manager after the
    // choice was passed on.
    manager_.selectModel(model_.name);
    // The desktop offers no haptic feedback; the choice shows at once.
    Q_EMIT selectionChanged();
}

QString OllamaInstalledModelRow::deleteConfirmationTitle(const OllamaModel& model) {
    // A model named "abc" gives "Delete abc?".
    return QStringLiteral("Delete %1?").arg(model.name);
}

QString OllamaInstalledModelRow::deleteConfirmationMessage(const OllamaModel& model) {
    return QStringLiteral("This model (%1) will be removed. You can re-pull it from the catalog.")
        .arg(model.sizeDescription());
}

void OllamaInstalledModelRow::confirmDeletion() {
    // One box at a time: a further click while it is open does nothing.
    if (confirmation_) {
        return;
    }
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("deleteConfirmation"));
    // The box deletes itself once closed. As a child of the row it also goes when the row is
    // destroyed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(deleteConfirmationTitle(model_));
    box->setText(deleteConfirmationTitle(model_));
    box->setInformativeText(deleteConfirmationMessage(model_));
    QPushButton* const cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelDeleteButton"));
    QPushButton* const remove =
        box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("confirmDeleteButton"));
    // Enter and Escape both lead to Cancel, so deleting takes a deliberate choice of the other
    // button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    confirmation_ = box;

    connect(box, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton* clicked) {
        // Reached for either button; anything but Delete leaves the model alone.
        if (clicked != remove) {
            return;
        }
        // Runs on in the manager, whatever becomes of this row.
        const QString name = model_.name;
        // A QCoro coroutine starts when called and isn't cancelled when its Task is destroyed, so
        // the handle may end with this handler.
        const QCoro::Task<> deleting = manager_.deleteModel(name);
    });
    // Emitted however the box is closed, Cancel included; without the reset the check at the top
    // could keep a later click from opening a new one.
    connect(box, &QDialog::finished, this, [this] { confirmation_ = nullptr; });
    // Returns at once instead of waiting for an answer, so the outcome arrives through the two
    // connections above, which must be made first.
    box->open();
}

} // namespace velmora
