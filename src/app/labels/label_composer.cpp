/*
 * Edits one label in a form and hands the result to its owner through hooks. The user's edits run
 * through edited(), which judges the fields, switches the save button and starts the preview
 * timer; the owner's answer comes back through showPreview(). commit() passes the label or its new
 * cut on, then reset() empties the form. editing_ and shipped_ tell a new label, a user's label
 * and a pack's label apart, and edit() and startNaming() both reset before they load. The category
 * box stays empty until setVocabulary() has been called.
 */
#include "app/labels/label_composer.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "app/kit/elided_label.h"
#include "app/kit/style_colours.h"
#include "app/kit/theme.h"
#include "app/labels/labels_controller.h"
#include "domain/base/text.h"

namespace tarnix {

namespace {

constexpr int previewPause = 350;

QLabel* fixedLabel(const char* text, QWidget& parent) {
    auto* label = new QLabel(text, &parent);
    label->setFont(Theme::bodyFont());
    colourLabel(*label, Theme::secondary());
    return label;
}

QPushButton* roundedButton(const char* text, QWidget& parent) {
    auto* button = new QPushButton(text, &parent);
    button->setFont(Theme::bodyFont());
    // An auto-default button in a dialog would answer Return, which here belongs to eventFilter.
    button->setAutoDefault(false);
    return button;
}

} // namespace

LabelComposer::LabelComposer(QWidget* parent)
    : QWidget(parent), title(new ElidedLabel("New label", Qt::ElideRight, this)), category(new QComboBox(this)),
      name(new QLineEdit(this)), prompt(new QLineEdit(this)), strictness(new QSlider(Qt::Horizontal, this)),
      readout(new QLabel(this)), save(roundedButton("Add", *this)), cancel(roundedButton("Cancel", *this)),
      suggestion(new QPushButton(this)) {
    hooks.beep = [] { QApplication::beep(); };
    title->setFont(Theme::titleFont());
    // As wide as the composer whatever it says, so a new title is cut to the
    // room there is at once.
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    colourLabel(*title, Theme::text());
    category->setFont(Theme::bodyFont());
    name->setFont(Theme::bodyFont());
    name->setPlaceholderText("unboxing");
    name->setFixedWidth(150);
    prompt->setFont(Theme::bodyFont());
    prompt->setPlaceholderText("a person opening a box and taking a product out of it");
    prompt->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    strictness->setRange(50, 600);
    strictness->setValue(300);
    strictness->setFixedWidth(130);
    strictness->setToolTip("How sure Tarnix has to be before it uses the word.");
    readout->setFont(Theme::digitsFont());
    colourLabel(*readout, Theme::secondary());
    readout->setMinimumWidth(190);
    cancel->hide();
    suggestion->setFlat(true);
    suggestion->setFont(Theme::bodyFont());
    suggestion->setAutoDefault(false);
    {
        QPalette palette = suggestion->palette();
        palette.setColor(QPalette::ButtonText, Theme::accent().resolve());
        suggestion->setPalette(palette);
    }
    suggestion->hide();

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(title);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    first->addWidget(category);
    first->addWidget(fixedLabel("call it", *this));
    first->addWidget(name);
    first->addWidget(fixedLabel("when it looks like", *this));
    first->addWidget(prompt, 1);
    stack->addLayout(first);
    auto* second = new QHBoxLayout;
    second->setSpacing(8);
    second->addWidget(fixedLabel("strictness", *this));
    second->addWidget(strictness);
    second->addWidget(readout);
    second->addWidget(suggestion);
    second->addStretch(1);
    second->addWidget(cancel);
    second->addWidget(save);
    stack->addLayout(second);

    previewTask_.setSingleShot(true);
    previewTask_.setInterval(previewPause);
    connect(&previewTask_, &QTimer::timeout, this, [this] {
        if (pending_ && hooks.onPreview) hooks.onPreview(*pending_);
    });
    // activated and textEdited report the user's doing alone, so filling the form from code starts
    // no preview. The slider's valueChanged fires for both, which is why setThreshold() blocks it.
    connect(category, &QComboBox::activated, this, [this] { edited(); });
    connect(strictness, &QSlider::valueChanged, this, [this] { edited(); });
    connect(name, &QLineEdit::textEdited, this, [this] { edited(); });
    connect(prompt, &QLineEdit::textEdited, this, [this] { edited(); });
    connect(save, &QPushButton::clicked, this, [this] { commit(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reset(); });
    connect(suggestion, &QPushButton::clicked, this, [this] { takeSuggestion(); });
    name->installEventFilter(this);
    prompt->installEventFilter(this);
    // The category box has no rows yet, so the strictness set here is that of the first category.
    reset();
}

float LabelComposer::threshold() const { return float(strictness->value()) / 1000.0f; }

void LabelComposer::setThreshold(float value) {
    // Set by the composer itself, which is no edit of the user's.
    const QSignalBlocker quiet(strictness);
    // Rounded, not cut: 0.29f is a hair under 0.29 and would otherwise land on 289 instead of 290.
    // The slider holds the result within its range, so 0.7 becomes 600 and threshold() then gives
    // 0.6.
    strictness->setValue(int(std::lround(double(value) * 1000.0)));
}

// Finds the category by the name shown, and falls back to the first one when the box is empty or
// the name is unknown. The list must therefore have at least one row, and the reference is good
// for as long as the list that LabelCategory::all() refers to.
const LabelCategory& LabelComposer::selectedCategory() const {
    const std::vector<LabelCategory>& all = LabelCategory::all();
    if (category->currentIndex() >= 0) {
        const std::string shown = category->currentText().toStdString();
        for (const LabelCategory& row : all)
            if (row.name == shown) return row;
    }
    return all.front();
}

// Builds the label from the fields as they stand, with the word cleaned and the prompt trimmed, or
// gives nothing while it is incomplete. A label being edited keeps its id and its on or off state;
// a new one starts on. The pack is not carried over, so commit() does not use this for a pack's
// label.
std::optional<LabelDefinition> LabelComposer::currentLabel() const {
    LabelDefinition label;
    if (editing_) label.id = editing_->id;
    label.attribute = selectedCategory().attribute;
    label.value = LabelDefinition::clean(name->text().toStdString());
    label.prompt = trimmedSpacesAndTabs(prompt->text().toStdString());
    label.threshold = threshold();
    label.enabled = editing_ ? editing_->enabled : true;
    if (!label.isComplete()) return std::nullopt;
    return label;
}

void LabelComposer::setReadout(const QString& text, const ThemeColor& colour) {
    readout->setText(text);
    colourLabel(*readout, colour);
}

void LabelComposer::edited() {
    // The waiting preview is withdrawn before anything is judged, so that the early returns below
    // cannot leave the timer running for an outdated label.
    previewTask_.stop();
    pending_.reset();
    const std::optional<LabelDefinition> label = currentLabel();
    if (!label) {
        // A pack's label can be saved even so, because commit() takes nothing but the strictness
        // from the form.
        save->setEnabled(shipped_);
        readout->clear();
        return;
    }
    save->setEnabled(true);
    // A label being edited may keep its own word, which the vocabulary could otherwise report as
    // taken.
    if ((!editing_ || editing_->value != label->value) && vocabulary_.claims(label->value, label->attribute)) {
        save->setEnabled(false);
        setReadout(QString::fromStdString(label->attribute) + " already has that word", Theme::red());
        return;
    }
    setReadout(QString::fromUtf8("counting…"), Theme::tertiary());
    pending_ = label;
    previewTask_.start();
}

// Reached from the button and from Return in either text field. A pack's label goes out as a
// change of strictness, everything else as a whole definition.
void LabelComposer::commit() {
    if (shipped_ && editing_) {
        // A copy, so that the hook's argument stays whole even if the owner loads another label
        // meanwhile. It is the stored definition, with its pack, and the new cut travels beside
        // it.
        const LabelDefinition label = *editing_;
        if (hooks.onSetCut) hooks.onSetCut(label, threshold());
        reset();
        return;
    }
    // Return does not pass through the button, so its state is asked here: it holds the verdict of
    // edited(), including a word already taken.
    if (save->isEnabled()) {
        if (const std::optional<LabelDefinition> label = currentLabel()) {
            if (hooks.onSave) hooks.onSave(*label);
            // This comes after the hook, so whatever the owner puts into the composer from within
            // onSave is cleared again.
            reset();
            return;
        }
    }
    // A refused commit leaves the form as it is, for the user to correct.
    if (hooks.beep) hooks.beep();
}

// Ends any editing and returns to an empty new label, dropping the waiting preview and the offered
// cut. The chosen category stays, and its own threshold goes back on the slider. Clearing the
// fields emits no textEdited, so edited() does not run from here.
void LabelComposer::reset() {
    editing_.reset();
    shipped_ = false;
    suggested_.reset();
    suggestion->hide();
    category->setEnabled(true);
    name->setEnabled(true);
    prompt->setEnabled(true);
    previewTask_.stop();
    pending_.reset();
    name->clear();
    prompt->clear();
    setThreshold(selectedCategory().threshold);
    readout->clear();
    title->setFullText("New label");
    save->setText("Add");
    save->setEnabled(false);
    cancel->hide();
}

void LabelComposer::takeSuggestion() {
    if (!suggested_) return;
    setThreshold(*suggested_);
    // setThreshold() is silent, so the preview for the new cut has to be asked for here.
    edited();
}

void LabelComposer::selectCategory(const QString& shown) {
    const int index = category->findText(shown);
    // A name the box does not have leaves the choice unchanged.
    if (index >= 0) category->setCurrentIndex(index);
}

void LabelComposer::setVocabulary(const LabelVocabulary& given) {
    vocabulary_ = given;
    // Clearing the box loses its choice, so the shown name is kept and looked up again among the
    // new rows.
    const QString selected = category->currentIndex() >= 0 ? category->currentText() : QString();
    category->clear();
    for (const LabelCategory& row : LabelCategory::all()) category->addItem(QString::fromStdString(row.name));
    if (!selected.isEmpty()) selectCategory(selected);
    // With no label in editing and no word typed, the slider follows the category. Otherwise the
    // user's strictness is left alone.
    if (!editing_ && name->text().isEmpty()) setThreshold(selectedCategory().threshold);
}

// Loads an existing label. All fields are set without signals reaching edited(), which runs once
// at the end, when the form is complete.
void LabelComposer::edit(const LabelDefinition& definition, bool fromPack) {
    reset();
    shipped_ = fromPack;
    editing_ = definition;
    const std::optional<LabelCategory> of = LabelCategory::named(definition.attribute);
    // An attribute that belongs to no category shows as the first one.
    selectCategory(QString::fromStdString(of ? of->name : LabelCategory::all().front().name));
    name->setText(QString::fromStdString(definition.value));
    prompt->setText(QString::fromStdString(definition.prompt));
    // The category has to be selected by now: a definition without a threshold of its own takes
    // that category's.
    setThreshold(definition.threshold.value_or(selectedCategory().threshold));
    category->setEnabled(!fromPack);
    name->setEnabled(!fromPack);
    prompt->setEnabled(!fromPack);
    title->setFullText(QString::fromUtf8("Editing “") + QString::fromStdString(definition.value) +
                       QString::fromUtf8("”"));
    save->setText("Save");
    cancel->show();
    // A pack's label has its other fields disabled, so the keyboard goes to the slider. A hidden
    // composer does not ask for it.
    if (isVisible()) {
        if (fromPack)
            strictness->setFocus(Qt::OtherFocusReason);
        else
            prompt->setFocus(Qt::OtherFocusReason);
    }
    edited();
}

// Prepares a new label for a group of shots. editing_ stays empty, so a commit goes to onSave and
// no cut is offered by showSuggestion().
void LabelComposer::startNaming(std::int64_t count, const LabelCategory& chosen) {
    reset();
    selectCategory(QString::fromStdString(chosen.name));
    title->setFullText("Naming " + LabelsController::countText(count) + " shots");
    setThreshold(chosen.threshold);
    if (isVisible()) name->setFocus(Qt::OtherFocusReason);
    edited();
}

void LabelComposer::showPreview(const LabelDefinition& definition, std::int64_t matching, std::int64_t total) {
    // The answer may arrive after further typing, so one for other words is dropped. Both sides
    // must be cleaned alike, as the definition given to onPreview is.
    const std::optional<LabelDefinition> now = currentLabel();
    // A change of category or strictness alone leaves the answer good.
    if (!now || now->value != definition.value || now->prompt != definition.prompt) return;
    if (total < 1) {
        setReadout("nothing indexed yet", Theme::tertiary());
        return;
    }
    setReadout(LabelsController::countText(matching) + " of " + LabelsController::countText(total) + " shots",
               matching != 0 ? Theme::secondary() : Theme::red());
}

// The offer is matched against the label as it was opened, not against the fields, so typing
// meanwhile does not turn it away. A new label gets none.
void LabelComposer::showSuggestion(const LabelDefinition& definition, const std::optional<CutSuggestion>& offer) {
    if (!editing_ || editing_->value != definition.value || editing_->attribute != definition.attribute) return;
    if (!offer) {
        suggestion->hide();
        suggested_.reset();
        return;
    }
    // The exact cut is kept and the button shows it rounded: 0.283 reads "Use 28%" but sets the
    // slider to 283.
    suggested_ = offer->cut;
    suggestion->setText(QString::asprintf("Use %.0f%%", double(offer->cut) * 100.0));
    suggestion->setToolTip(QString::fromStdString(offer->reason) + ". " + LabelsController::countText(offer->matching) +
                           " of " + LabelsController::countText(offer->total) + " shots would match.");
    suggestion->show();
}

// Gives Return and Escape in the two text fields to the composer. Returning true stops the key
// there, so neither the field nor a window around it acts on it as well.
bool LabelComposer::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == name || watched == prompt) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            commit();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            reset();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tarnix
