/*
 * Ties the coverage table, the bar below it and the list editor to the shared `state`, which holds
 * the rows, the unchecked keys and the unfolded row. setSheet loads state, resets the model,
 * restores the selection and starts fetching pictures. Keys, clicks and menu entries then either
 * change state and repaint the rows concerned, or leave through the optional callbacks in
 * `actions`. Rows are addressed by position while a sheet is shown and by key across reloads and
 * picture answers, because positions may shift.
 */
#include "app/coverage/coverage_view.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "app/coverage/coverage_menu.h"
#include "app/coverage/coverage_table.h"
#include "app/coverage/moment_cell.h"
#include "app/coverage/shot_list_editor.h"
#include "app/kit/block_action.h"
#include "app/kit/elided_label.h"
#include "app/kit/primary_button.h"
#include "app/kit/responder_chain.h"
#include "app/kit/theme.h"
#include "domain/coverage/brief.h"

namespace tarnix {

namespace {

void tint(QWidget& widget, const ThemeColor& colour, QPalette::ColorRole role = QPalette::WindowText) {
    QPalette palette = widget.palette();
    palette.setColor(role, colour.resolve());
    widget.setPalette(palette);
}

QPushButton* inlineButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setFont(Theme::smallFont());
    // Clicking such a button leaves the keyboard where it was, in the field or on the table.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    // A short bar cuts the texts beside them, never a button's own title.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    tint(*button, Theme::accent(), QPalette::ButtonText);
    return button;
}

// The plus in front of the field, "plus" at 10 pixels, bold.
QLabel* plusSymbol(QWidget* parent) {
    // With a 2 pixel pen and round caps, strokes from 1 to 9 reach from 0 to 10 and just fill the
    // pixmap.
    QPixmap plus(10, 10);
    plus.fill(Qt::transparent);
    QPainter painter(&plus);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::secondary().resolve(), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(5, 1), QPointF(5, 9));
    painter.drawLine(QPointF(1, 5), QPointF(9, 5));
    painter.end();
    auto* label = new QLabel(parent);
    label->setPixmap(plus);
    return label;
}

// Takes the moment rows' pictures one after another, stopping when the view
// is gone or shows another project; each answer is stored under its key and
// reloads that row alone.
struct ThumbnailLoad : std::enable_shared_from_this<ThumbnailLoad> {
    // One row's work: the key its pictures are stored under and the picks to ask for, in order.
    struct Job {
        std::string key;
        std::vector<MomentPick> picks;
    };
    QPointer<CoverageView> view;
    ProjectID project;
    CoverageView::Picture picture;
    std::vector<Job> jobs;
    std::size_t job = 0;
    // The pictures of the current job so far. Their count is also the index of the next pick to
    // ask for.
    CoverageView::Pictures answers;
    // A picture answered at once would otherwise recurse once per pick.
    bool running = false;
    // Set when next is called while a step is still running, and tells the running loop to go
    // round once more.
    bool again = false;

    // Turns answers into a loop. With picks answered at once, step asks for pick 0, the answer
    // calls next, which only sets again, and the loop goes on to pick 1. When an answer comes
    // later, the loop has already ended and that answer's call to next starts a new one.
    void next() {
        if (running) {
            again = true;
            return;
        }
        running = true;
        do {
            again = false;
            step();
        } while (again);
        running = false;
    }

    void step() {
        if (job >= jobs.size()) return;
        const Job& now = jobs[job];
        // A job without picks passes here at once (0 >= 0) and stores an empty list under its key.
        if (answers.size() >= now.picks.size()) {
            // When finishJob refuses, again stays false, so the loop ends and no further job is
            // begun.
            if (finishJob()) again = true;
            return;
        }
        // The pending answer holds the load alive; the function that created it has let go of it
        // by the time a late answer arrives.
        auto self = shared_from_this();
        picture(now.picks[answers.size()], [self](std::optional<QImage> image) {
            // An answer without an image is kept too, so that answers[i] still belongs to picks[i]
            // and the load moves on.
            self->answers.push_back(std::move(image));
            self->next();
        });
    }

    // False once the view is gone or shows another project.
    bool finishJob() {
        if (!view || !view->state.sheet || view->state.sheet->project != project) return false;
        const std::string key = jobs[job].key;
        view->thumbnails[key] = std::move(answers);
        // A moved-from vector has no guaranteed content; clearing it makes the next job start at
        // pick 0.
        answers.clear();
        // The row is looked up anew, since it may have moved or gone while the pictures were on
        // their way.
        if (const std::optional<int> row = view->state.rowOf(key)) view->model->reloadRow(*row);
        ++job;
        return true;
    }
};

// Shapes a suggestion as a pick over the shot's own range, so that groups and moments can use the
// same picture call.
MomentPick pickOf(const Suggestion& suggestion) {
    return {suggestion.shot, suggestion.clip, suggestion.shot.range, {}};
}

} // namespace

// A multi-line editor dressed as a one-line field: it keeps the line breaks of pasted text, which
// addFieldChanged and addFieldReturn look for to tell a brief from a single moment.
AddMomentField::AddMomentField(QWidget* parent) : QPlainTextEdit(parent) {
    setFont(Theme::bodyFont());
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Long text runs on sideways instead of wrapping onto a line that the fixed height would hide.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
    setPlaceholderText(QStringLiteral("Add a moment"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::PlaceholderText, Theme::tertiary().resolve());
    setPalette(palette);
    document()->setDocumentMargin(2);
    setMinimumWidth(220);
    // Measured from the font, so setFont has to come first. A font 16 pixels high gives a field of
    // 24.
    setFixedHeight(QFontMetrics(font()).height() + 8);
    setAccessibleName(QStringLiteral("Add a moment"));
    ResponderChain::handUndoOn(*this);
}

// Repeats the constructor's minimum width and fixed height; placeAsk adds this width up, so the
// two should change together.
QSize AddMomentField::sizeHint() const { return QSize(220, QFontMetrics(font()).height() + 8); }

bool AddMomentField::event(QEvent* event) {
    // The field keeps the keyboard after a moment is added, with nothing of
    // its own left to undo: undo and redo are then the window's, so that
    // the moment just added can be taken back.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->matches(QKeySequence::Undo) && !document()->isUndoAvailable()) ||
            (key->matches(QKeySequence::Redo) && !document()->isRedoAvailable())) {
            // An ignored override lets Qt offer the key to the shortcuts. The base class would
            // claim it for the field, where there is nothing to undo or redo.
            event->ignore();
            return false;
        }
    }
    return QPlainTextEdit::event(event);
}

// Return, Enter and Escape stop here whatever the modifiers, and even without a handler, so Return
// does not put a line break into the field.
void AddMomentField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (onReturn) onReturn();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (onEscape) onEscape();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

QString CoverageView::pickName(const MomentPick& pick) {
    return QString::fromStdString(pick.clip.filename) + QStringLiteral(", ") + QString::fromStdString(pick.why);
}

CoverageView::CoverageView(QWidget* parent)
    : QWidget(parent), model(new CoverageModel(*this)), delegate(new CoverageDelegate(*this)),
      table(new CoverageTable(*this, this)), addField(new AddMomentField(this)),
      makeButton(new PrimaryButton(QStringLiteral("Make Stacks"), this)),
      askLabel(new ElidedLabel(QStringLiteral("Make stacks when indexing finishes?"), Qt::ElideRight, this)),
      askYes(inlineButton(QStringLiteral("Yes"), this)), askNo(inlineButton(QStringLiteral("Not now"), this)),
      ask(new QWidget(this)), summary(new QLabel(this)), editor(new ShotListEditor(this)),
      editList(inlineButton(QStringLiteral("Edit as List"), this)) {
    // Has to come before the connection to selectionModel below, because setModel gives the table
    // a new selection model.
    table->setModel(model);
    table->setItemDelegate(delegate);
    const QPointer<CoverageView> self(this);
    // The guarded pointer turns null with the view; a key arriving after that is declined instead
    // of reaching a dead object.
    table->onKey = [self](const std::string& name) { return self && self->sheetKey(name); };
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionChanged(); });
    connect(table, &QAbstractItemView::doubleClicked, this, [this] { openSelected(); });

    buildBar();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(table, 1);
    // The last entry is the bar that buildBar has just added, so buildBar must have run by now.
    column->addWidget(sheetViews_.back());
    column->addWidget(editor, 1);
    // From here the list holds the table and the bar, the widgets that showEditor hides and
    // closeEditor shows again.
    sheetViews_.insert(sheetViews_.begin(), table);
    editor->hide();
    editor->onDone = [self](const QString& text) {
        if (self && self->actions.onListDone) self->actions.onListDone(text);
    };
    editor->onCancel = [self] {
        if (self) self->closeEditor();
    };
    setAccessibleName(QStringLiteral("Coverage"));
    // Relies on the two bar layouts and the button's opacity effect, all set up in buildBar.
    updateSummary();
}

CoverageView::~CoverageView() = default;

void CoverageView::buildBar() {
    auto* bar = new QWidget(this);
    auto* lines = new QVBoxLayout(bar);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(6);
    // Starts out empty and takes no widget until placeAsk finds the main line too narrow for the
    // question.
    askLine_ = new QHBoxLayout;
    askLine_->setContentsMargins(0, 0, 0, 0);
    lines->addLayout(askLine_);
    auto* line = new QHBoxLayout;
    barLine_ = line;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    lines->addLayout(line);

    auto* adder = new QHBoxLayout;
    adder->setSpacing(6);
    plus_ = plusSymbol(bar);
    adder->addWidget(plus_, 0, Qt::AlignVCenter);
    adder->addWidget(addField, 0, Qt::AlignVCenter);
    line->addLayout(adder);
    line->addWidget(editList, 0, Qt::AlignVCenter);
    line->addStretch(1);

    summary->setFont(Theme::smallDigitsFont());
    tint(*summary, Theme::tertiary());
    line->addWidget(summary, 0, Qt::AlignVCenter);

    askLabel->setFont(Theme::smallFont());
    // It gives way to the buttons, but not all of it to the bar's stretch.
    askLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    tint(*askLabel, Theme::secondary());
    // The layout makes the label and both buttons children of ask, so that the question is hidden
    // and moved as one widget.
    auto* asking = new QHBoxLayout(ask);
    asking->setContentsMargins(0, 0, 0, 0);
    asking->setSpacing(8);
    asking->addWidget(askLabel);
    asking->addWidget(askYes);
    asking->addWidget(askNo);
    ask->hide();
    line->addWidget(ask, 0, Qt::AlignVCenter);
    line->addWidget(makeButton, 0, Qt::AlignVCenter);
    // updateSummary casts the button's effect to this type without a check, so it must be in place
    // before the first call and must not be replaced by another kind.
    makeButton->setGraphicsEffect(new QGraphicsOpacityEffect(makeButton));

    const QPointer<CoverageView> self(this);
    makeButton->onTap = [self] {
        if (!self) return;
        // The button is dimmed but not disabled when there are no selects, so the tap itself
        // checks that there is something to make.
        const std::vector<std::string> keys = self->state.includedMoments();
        if (!keys.empty() && self->actions.onMakeStacks) self->actions.onMakeStacks(keys);
    };
    connect(editList, &QPushButton::clicked, this, [this] {
        if (actions.onEditList) actions.onEditList();
    });
    connect(askYes, &QPushButton::clicked, this, [this] {
        if (actions.onAnswerAsk) actions.onAnswerAsk(true);
    });
    connect(askNo, &QPushButton::clicked, this, [this] {
        if (actions.onAnswerAsk) actions.onAnswerAsk(false);
    });
    connect(addField, &QPlainTextEdit::textChanged, this, [this] { addFieldChanged(); });
    addField->onReturn = [this] { addFieldReturn(); };
    addField->onEscape = [this] { clearAddField(); };
    sheetViews_.push_back(bar);
}

// Replaces the sheet while keeping the selection on the same row by identity, wherever that row
// now stands. If it is gone, nothing is selected.
void CoverageView::setSheet(const Coverage& coverage, const std::optional<std::vector<Suggestion>>& given) {
    const CoverageRows::Row* selectedRow = state.at(table->selectedRow());
    // Copied out before state.load, which replaces the rows that selectedRow points into.
    const std::optional<std::string> selected = selectedRow ? CoverageRows::identity(*selectedRow) : std::nullopt;
    {
        // The rebuilt table starts with nothing selected; no callback fires
        // for that.
        const QSignalBlocker quiet(table->selectionModel());
        // State is loaded before the reset, because the model reads its rows from the view when
        // the table asks again.
        state.load(coverage, given);
        model->reset();
    }
    if (const std::optional<int> row = selected ? state.rowOf(*selected) : std::nullopt) {
        // While this is set, selectionChanged still unfolds the row and loads its pictures but
        // does not report a selection, as the person made none.
        restoring_ = true;
        table->selectOnly(*row);
        restoring_ = false;
    }
    updateSummary();
    loadThumbnails();
}

// Call this after anything that changes the sheet or the checks: it sets the text, dims the
// button, places the question again and reports whether stacks can be made.
void CoverageView::updateSummary() {
    const CoverageRows::Totals totals = state.totals();
    QString text;
    if (totals.selects > 0) {
        text = QString::number(totals.selects) + QStringLiteral(" selects · ") +
               QString::fromStdString(formatDuration(totals.seconds));
        // With the button in the toolbar the text has to name the action itself: "3 selects · "
        // becomes "Make Stacks adds 3 selects · ", each followed by the duration.
        if (makeInToolbar) text = QStringLiteral("Make Stacks adds ") + text;
    }
    static_cast<QGraphicsOpacityEffect*>(makeButton->graphicsEffect())->setOpacity(totals.selects > 0 ? 1.0 : 0.4);
    summary->setText(text);
    // Comes after setText, since the width of the summary counts towards the room left for the
    // question.
    placeAsk(width());
    if (actions.onMakeStacksPossible) actions.onMakeStacksPossible(!state.includedMoments().empty());
}

void CoverageView::setMakeInToolbar(bool inToolbar) {
    makeInToolbar = inToolbar;
    // Hidden before updateSummary runs, because placeAsk leaves a hidden button out of its sum.
    makeButton->setHidden(inToolbar);
    updateSummary();
}

void CoverageView::placeAsk(int barWidth) {
    // The question keeps its words: when the bar's line is short of room
    // for them beside everything else, it takes a line of its own above.
    const int spacing = barLine_->spacing();
    // The 6 is the spacing between plus and field set in buildBar and must follow it. The
    // question's width is counted whether or not it is showing, so its place is settled
    // beforehand.
    int needed = plus_->sizeHint().width() + 6 + addField->sizeHint().width() + spacing + editList->sizeHint().width() +
                 spacing + summary->sizeHint().width() + spacing + ask->sizeHint().width();
    // isHidden asks about the button itself; isVisible would also be false while a parent or the
    // window is not shown.
    if (!makeButton->isHidden()) needed += spacing + makeButton->sizeHint().width();
    // An exact fit stays on the line: if 640 pixels are needed, a width of 640 keeps the question
    // there and 639 moves it up.
    const bool ownLine = needed > barWidth;
    // The question sits in one of the two layouts at a time. If it is already in the right one,
    // nothing is moved, which spares a new layout on each step of a resize.
    if (ownLine == (askLine_->indexOf(ask) >= 0)) return;
    if (ownLine) {
        barLine_->removeWidget(ask);
        askLine_->addWidget(ask, 0, Qt::AlignRight | Qt::AlignVCenter);
    } else {
        askLine_->removeWidget(ask);
        // Put back in front of the button, which keeps its place in the layout even while hidden.
        barLine_->insertWidget(barLine_->indexOf(makeButton), ask, 0, Qt::AlignVCenter);
    }
}

void CoverageView::resizeEvent(QResizeEvent* event) {
    placeAsk(event->size().width());
    QWidget::resizeEvent(event);
}

// Steps from the row the selection ends on, or from no row when nothing is selected. Several
// selected rows shrink to the new one, and without a row to go to the selection stays.
void CoverageView::moveSelection(int step) {
    const int selected = table->selectedRow();
    const std::optional<int> row = state.nextSelectable(selected < 0 ? std::nullopt : std::optional(selected), step);
    if (!row) return;
    table->selectOnly(*row);
    table->scrollTo(model->index(*row));
}

void CoverageView::toggleSelected() {
    std::vector<std::string> keys;
    for (const MomentCoverage& row : selectedMoments()) keys.push_back(row.moment.key);
    toggleMoments(keys);
}

// The row the selection ends on decides. A group opens its own shots; any other row, or none,
// makes stacks from all included moments, not just from the selected one.
void CoverageView::openSelected() {
    const int at = table->selectedRow();
    if (at >= 0 && static_cast<std::size_t>(at) < state.rows.size()) {
        if (const auto* group = std::get_if<CoverageRows::Suggested>(&state.rows[static_cast<std::size_t>(at)])) {
            if (actions.onOpenSuggested) actions.onOpenSuggested(group->reason);
            return;
        }
    }
    const std::vector<std::string> keys = state.includedMoments();
    if (!keys.empty() && actions.onMakeStacks) actions.onMakeStacks(keys);
}

// A group at the end of the selection takes precedence over any moments selected with it. Without
// a group or a moment nothing happens.
void CoverageView::deleteSelected() {
    const int at = table->selectedRow();
    if (at >= 0 && static_cast<std::size_t>(at) < state.rows.size()) {
        if (const auto* group = std::get_if<CoverageRows::Suggested>(&state.rows[static_cast<std::size_t>(at)])) {
            if (actions.onRejectSuggested) actions.onRejectSuggested(group->suggestions);
            return;
        }
    }
    const std::vector<MomentCoverage> moments = selectedMoments();
    if (moments.size() >= 2) {
        // Several moments leave in a single call, so the receiver can treat them as one change.
        std::vector<Moment> gone;
        for (const MomentCoverage& row : moments) gone.push_back(row.moment);
        if (actions.onRemoveMoments) actions.onRemoveMoments(gone);
    } else if (moments.size() == 1) {
        if (actions.onRemoveMoment) actions.onRemoveMoment(moments.front().moment);
    }
}

// True means the key is used up, false hands it back to the list. Return counts as used even when
// it is dropped, so the list does not act on it either.
bool CoverageView::sheetKey(const std::string& name) {
    if (name == "return") {
        // Making stacks from a key wants a table the person chose: a Return
        // that followed the field's keyboard over is dropped.
        if (table->hasFocus() && table->cameOnPurpose()) openSelected();
        return true;
    }
    if (name == "up" || name == "down")
        moveSelection(name == "up" ? -1 : 1);
    else if (name == "space")
        toggleSelected();
    else if (name == "delete")
        deleteSelected();
    else
        return false;
    // Using the sheet by key counts as choosing it: after the field hands over the keyboard, a
    // Return is dropped, but Down and then Return opens.
    table->cameNow();
    return true;
}

void CoverageView::toggleMoment(const std::string& key) {
    // The set records what is left out, so a key missing from it is checked. The first toggle
    // inserts the key, the second erases it.
    if (!state.unchecked.erase(key)) state.unchecked.insert(key);
    if (const std::optional<int> row = state.rowOf(key)) reloadRow(*row);
    updateSummary();
}

void CoverageView::toggleMoments(const std::vector<std::string>& keys) {
    if (keys.empty()) return;
    // All keys change before any row is repainted, and the summary is worked out once at the end.
    state.toggleAll(keys);
    for (const std::string& key : keys)
        if (const std::optional<int> row = state.rowOf(key)) reloadRow(*row);
    updateSummary();
}

// Returns copies, which stay valid if a callback loads a new sheet while the caller is still using
// them.
std::vector<MomentCoverage> CoverageView::selectedMoments() const { return state.momentsAt(table->selectedRows()); }

void CoverageView::closeEditor() {
    editor->hide();
    for (QWidget* view : sheetViews_) view->show();
    if (window()) table->setFocus(Qt::OtherFocusReason);
}

void CoverageView::showEditor(const QString& text) {
    for (QWidget* view : sheetViews_) view->hide();
    editor->show();
    editor->setText(text);
}

// Reacts to any change of selection, by mouse, key or setSheet. Several rows fold the open one and
// report nothing; a single row is unfolded if unfoldsSelection is set, and then reported.
void CoverageView::selectionChanged() {
    const std::vector<int> selected = table->selectedRows();
    if (selected.size() >= 2) {
        if (state.unfolded) {
            const int was = *state.unfolded;
            // Measured before unfolded is reset, because rowHeight depends on it. The 0 seconds
            // below fold the row without an animation.
            const std::map<int, int> from{{was, rowHeight(was)}};
            state.unfolded.reset();
            delegate->animateHeights({was}, from, 0);
            reloadRow(was);
        }
        return;
    }
    const int now = selected.empty() ? -1 : selected.front();
    if (unfoldsSelection) {
        const std::optional<int> was = state.unfolded;
        std::map<int, int> from;
        std::vector<int> changed;
        // Gathers the row that folds and the row that unfolds, each once. Going from row 2 to row
        // 5 gives both; the same row twice gives one, and a position past the end is skipped.
        for (std::optional<int> row : {was, now >= 0 ? std::optional<int>(now) : std::nullopt})
            if (row && *row < static_cast<int>(state.rows.size()) &&
                std::find(changed.begin(), changed.end(), *row) == changed.end()) {
                // The height as drawn now, which may be a step of an unfinished animation, so that
                // the new one carries on from there without a jump.
                from[*row] = delegate->heightOf(*row);
                changed.push_back(*row);
            }
        // Belongs between the measuring above and animateHeights below, which moves the rows to
        // the heights that follow from this value.
        state.unfolded = now >= 0 ? std::optional<int>(now) : std::nullopt;
        delegate->animateHeights(changed, from, Theme::reduceMotion() ? 0 : 0.12);
        for (int row : changed) reloadRow(row);
        if (now >= 0)
            if (const auto* moment = std::get_if<MomentCoverage>(&state.rows[static_cast<std::size_t>(now)]))
                loadPickThumbnails(*moment);
    }
    // Stands after the unfolding, so that a restored row opens as before and just the report is
    // left out.
    if (restoring_ || now < 0) return;
    const CoverageRows::Row& row = state.rows[static_cast<std::size_t>(now)];
    if (const auto* moment = std::get_if<MomentCoverage>(&row)) {
        if (actions.onSelectMoment) actions.onSelectMoment(moment->moment);
    } else if (const auto* group = std::get_if<CoverageRows::Suggested>(&row)) {
        if (actions.onSelectSuggested) actions.onSelectSuggested(group->reason);
    }
}

void CoverageView::fillMenu(QMenu& menu, int clickedRow) {
    // Cleared first, so that a click outside the rows or on a heading leaves an empty menu, not
    // the entries of the last one.
    menu.clear();
    if (clickedRow < 0 || static_cast<std::size_t>(clickedRow) >= state.rows.size()) return;
    const CoverageRows::Row& row = state.rows[static_cast<std::size_t>(clickedRow)];
    if (const auto* moment = std::get_if<MomentCoverage>(&row)) {
        const std::vector<int> selected = table->selectedRows();
        const bool inSelection = std::find(selected.begin(), selected.end(), clickedRow) != selected.end();
        // With rows 2, 3 and 4 selected, a click on 3 offers the menu for the selected moments,
        // while a click on 7 concerns row 7 alone.
        const std::vector<MomentCoverage> moments = inSelection ? selectedMoments() : std::vector{*moment};
        fillCoverageRowMenu(menu, moments, state.sheet ? state.sheet->chapters : std::vector<Chapter>{}, *this);
        return;
    }
    if (const auto* group = std::get_if<CoverageRows::Suggested>(&row)) {
        const QPointer<CoverageView> self(this);
        const RejectReason reason = group->reason;
        // Reason and shots are copied into the entries, since the row that group points to may be
        // replaced before one is chosen.
        const std::vector<Suggestion> shots = group->suggestions;
        QAction* show = menu.addAction(QStringLiteral("Show Shots in Cull"));
        new BlockAction(*show, [self, reason] {
            if (self && self->actions.onOpenSuggested) self->actions.onOpenSuggested(reason);
        });
        QAction* reject = menu.addAction(QStringLiteral("Reject All"));
        new BlockAction(*reject, [self, shots] {
            if (self && self->actions.onRejectSuggested) self->actions.onRejectSuggested(shots);
        });
    }
}

// Queues the groups' pictures first and then the moments', one job for each row, all worked off in
// order by a single load.
void CoverageView::loadThumbnails() {
    if (!state.sheet || !actions.picture) return;
    auto load = std::make_shared<ThumbnailLoad>();
    load->view = this;
    load->project = state.sheet->project;
    load->picture = actions.picture;
    for (const CoverageRows::Row& row : state.rows) {
        if (const auto* group = std::get_if<CoverageRows::Suggested>(&row)) {
            ThumbnailLoad::Job job{*CoverageRows::identity(row), {}};
            // At most the first five shots: a group of 12 asks for 5 pictures, a group of 3 for 3.
            for (std::size_t index = 0; index < std::min<std::size_t>(5, group->suggestions.size()); ++index)
                job.picks.push_back(pickOf(group->suggestions[index]));
            load->jobs.push_back(std::move(job));
        }
    }
    for (const MomentCoverage& row : state.sheet->rows) {
        ThumbnailLoad::Job job{row.moment.key, {}};
        const std::size_t count = std::min<std::size_t>(MomentCell::pickButtons, row.picks.size());
        job.picks.assign(row.picks.begin(), row.picks.begin() + static_cast<std::ptrdiff_t>(count));
        load->jobs.push_back(std::move(job));
    }
    load->next();
}

// Fetches the pictures of a row being unfolded without waiting for its turn in loadThumbnails,
// whose answers are stored once a row's job is complete.
void CoverageView::loadPickThumbnails(const MomentCoverage& row) {
    const std::size_t wanted = std::min<std::size_t>(MomentCell::pickButtons, row.picks.size());
    const auto held = thumbnails.find(row.moment.key);
    // Enough pictures are held already. If 2 are held and 4 wanted, all 4 are asked for again and
    // replace the old list.
    if (held != thumbnails.end() && held->second.size() >= wanted) return;
    if (held == thumbnails.end() && row.picks.empty()) return;
    if (!actions.picture || !state.sheet) return;
    auto load = std::make_shared<ThumbnailLoad>();
    load->view = this;
    load->project = state.sheet->project;
    load->picture = actions.picture;
    load->jobs.push_back(
        {row.moment.key, {row.picks.begin(), row.picks.begin() + static_cast<std::ptrdiff_t>(wanted)}});
    load->next();
}

void CoverageView::reloadRow(int row) { model->reloadRow(row); }

// The height a row settles at, without regard to animation; the delegate's heightOf gives the one
// drawn meanwhile. A position outside the rows gets the plain line height.
int CoverageView::rowHeight(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= state.rows.size()) return MomentCell::lineHeight;
    const CoverageRows::Row& shown = state.rows[static_cast<std::size_t>(row)];
    if (std::holds_alternative<CoverageRows::Part>(shown)) return MomentCell::headingHeight;
    if (const auto* moment = std::get_if<MomentCoverage>(&shown))
        return MomentCell::momentHeight(*moment, state.unfolded == row);
    return MomentCell::lineHeight;
}

// True means the click was meant for a control and must not change the selection, even if the
// control had nothing to do.
bool CoverageView::clickedControl(int row, const QRect& rect, const QPoint& at) {
    if (row < 0 || static_cast<std::size_t>(row) >= state.rows.size()) return false;
    const auto* moment = std::get_if<MomentCoverage>(&state.rows[static_cast<std::size_t>(row)]);
    if (!moment) return false;
    // Three pixels of leeway on each side: a box 14 pixels wide takes clicks over 20.
    if (MomentCell::boxRect(rect).adjusted(-3, -3, 3, 3).contains(at)) {
        // A moment without picks has nothing to include: its box is off.
        if (!moment->picks.empty()) toggleMoment(moment->moment.key);
        return true;
    }
    // Pick buttons belong to the unfolded row; on a folded one their places are ordinary row area.
    if (state.unfolded != row) return false;
    const int buttons = std::min<int>(MomentCell::pickButtons, static_cast<int>(moment->picks.size()));
    for (int index = 0; index < buttons; ++index) {
        if (!MomentCell::pickRect(rect, index).contains(at)) continue;
        if (actions.onSelectPick) actions.onSelectPick(moment->picks[static_cast<std::size_t>(index)]);
        return true;
    }
    return false;
}

// Returns the text together with the area it holds for. Box and picks use the same rectangles as
// clickedControl, so tip and click agree; the mark has a tip but takes no click.
std::optional<std::pair<QString, QRect>> CoverageView::partTip(int row, const QRect& rect, const QPoint& at) const {
    if (row < 0 || static_cast<std::size_t>(row) >= state.rows.size()) return std::nullopt;
    const auto* moment = std::get_if<MomentCoverage>(&state.rows[static_cast<std::size_t>(row)]);
    if (!moment) return std::nullopt;
    if (const QRect box = MomentCell::boxRect(rect).adjusted(-3, -3, 3, 3); box.contains(at))
        return std::pair(QStringLiteral("Include in Make Stacks"), box);
    if (const QRect mark = MomentCell::markRect(rect).adjusted(-2, -2, 2, 2); mark.contains(at))
        return std::pair(MomentCell::markTooltip(moment->mark), mark);
    if (state.unfolded != row) return std::nullopt;
    const int buttons = std::min<int>(MomentCell::pickButtons, static_cast<int>(moment->picks.size()));
    for (int index = 0; index < buttons; ++index)
        if (const QRect pick = MomentCell::pickRect(rect, index); pick.contains(at))
            return std::pair(QString::fromStdString(moment->picks[static_cast<std::size_t>(index)].why), pick);
    return std::nullopt;
}

// Runs on each change of the text. A single line is left for Return to handle, while text with
// several lines, such as a pasted brief, is taken at once.
void CoverageView::addFieldChanged() {
    const QString text = addField->toPlainText();
    if (!Brief::hasSeveralLines(text.toStdString())) return;
    // The text was copied above, so the field can be emptied and the keyboard handed to the table
    // before the callback runs.
    clearAddField();
    if (actions.onAddBrief) actions.onAddBrief(text);
}

void CoverageView::addFieldReturn() {
    const QString text = addField->toPlainText();
    const QString name = text.trimmed();
    // Tested and passed on untrimmed; trimming applies to the name of a single moment.
    if (Brief::hasSeveralLines(text.toStdString())) {
        if (actions.onAddBrief) actions.onAddBrief(text);
    } else if (!name.isEmpty() && actions.onAddMoment) {
        actions.onAddMoment(name);
    }
    // Moments are typed one after another: the field keeps the keyboard
    // for the next, so its letters never reach the sheet as commands.
    if (name.isEmpty())
        clearAddField();
    else
        emptyAddField();
}

// Blocks the field's signals, as clearing would otherwise call addFieldChanged again. Clearing
// also drops the undo history, which is what lets AddMomentField::event leave undo to the window.
void CoverageView::emptyAddField() {
    const QSignalBlocker quiet(addField);
    addField->clear();
}

// The way out of the field, for Escape, for Return on a blank field and for a pasted brief: it
// empties the field and gives the keyboard to the table.
void CoverageView::clearAddField() {
    emptyAddField();
    table->takeFocusFromField();
}

} // namespace tarnix
