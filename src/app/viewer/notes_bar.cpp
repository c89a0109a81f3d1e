/*
 * Shows the notes of a shot as a row of chips and swaps that row for a text field while a note is
 * written or rewritten. setNotes rebuilds the chips from scratch; taps, menu choices and finished
 * texts leave through the callbacks, and the bar does not change its notes itself. `editing` and
 * `drafting` decide what a commit means, so they are set before the editor opens and cleared
 * before it is hidden. Closing always goes through endEditing, which also hands the keyboard back.
 */
#include "app/viewer/notes_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "app/kit/chip.h"
#include "app/kit/key_root.h"
#include "app/kit/theme.h"
#include "app/viewer/inline_editor.h"

namespace tarnix {

// False without a shot or for one of no length. For a shot from 0 to 4 s, a note from 0.005 to
// 3.995 covers it, while one from 0.02 to 4 does not.
bool coversWholeShot(const Annotation& note, const std::optional<TimeRange>& shot) {
    if (!shot || !(shot->end > shot->start)) return false;
    return note.range.start <= shot->start + 0.01 && note.range.end >= shot->end - 0.01;
}

NotesBar::NotesBar(QWidget* parent) : QWidget(parent), chips(new QWidget(this)), editor(new InlineEditor(this)) {
    row_ = new QHBoxLayout(chips);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(4);
    row_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    editor->onReturn = [this] { commit(); };
    editor->onEscape = [this] { endEditing(); };
    // A Return commits first and so finds nothing left to commit here.
    editor->onEditingEnded = [this] {
        if (editing || drafting) commit();
    };
}

void NotesBar::setNotes(std::vector<Annotation> given, std::optional<TimeRange> range) {
    if (editing && std::none_of(given.begin(), given.end(), [&](const Annotation& n) { return n.id == *editing; }))
        endEditing();
    // Compares with the old range, so it must come before `shot` is replaced below. A draft stays
    // open when either range is missing.
    if (drafting && range && shot && (range->start != shot->start || range->end != shot->end)) endEditing();
    notes = std::move(given);
    shot = range;
    // takeAt hands over the item, and deleting a layout item does not delete its widget, so both
    // are deleted here.
    while (QLayoutItem* item = row_->takeAt(0)) {
        delete item->widget();
        delete item;
    }

    for (const Annotation& note : notes) {
        QStringList parts;
        if (!coversWholeShot(note, shot)) parts << QString::fromStdString(formatDuration(note.range.start));
        parts << QString::fromStdString(note.text);
        parts.removeAll(QString());
        const QString text = parts.join("  ");
        auto* chip =
            new Chip(text, std::string("text.bubble"), false, Theme::accent(), false, Theme::bodyFont(), chips);
        chip->text->setMaximumWidth(320);
        // The label is cut off at 320 pixels; the tooltip keeps the full text within reach.
        chip->setToolTip(QString::fromStdString(note.text));
        chip->setAccessibleName(text);
        QPointer<NotesBar> self(this);
        const double start = note.range.start;
        chip->onTap = [self, start] {
            if (self && self->onSeek) self->onSeek(start);
        };
        chip->setContextMenuPolicy(Qt::CustomContextMenu);
        const AnnotationID id = note.id;
        QObject::connect(chip, &QWidget::customContextMenuRequested, chip, [self, chip, id](const QPoint& at) {
            if (!self) return;
            // Looked up again by id, because `notes` may have been replaced since the chip was
            // made; a reference from the loop would dangle.
            const auto found =
                std::find_if(self->notes.begin(), self->notes.end(), [id](const Annotation& n) { return n.id == id; });
            if (found == self->notes.end()) return;
            std::unique_ptr<QMenu> menu = self->menuFor(*found);
            // exec runs an event loop of its own, in which setNotes may delete this chip. Nothing
            // after it may touch the chip or the bar.
            menu->exec(chip->mapToGlobal(at));
        });
        row_->addWidget(chip);
        // Now, not on the layout's next turn: the row's size counts shown
        // chips only.
        chip->show();
    }
    // New notes can arrive while the field is open; the chips then stay hidden until endEditing
    // shows them.
    chips->setVisible(!editor->isVisible());
    place();
}

void NotesBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void NotesBar::place() {
    // The chips start at the leading edge and may not pass the trailing one.
    const int wide = std::min(chips->sizeHint().width(), width());
    chips->setGeometry(0, (height() - 22) / 2, wide, 22);
    editor->setGeometry(0, (height() - 22) / 2, width(), 22);
}

std::unique_ptr<QMenu> NotesBar::menuFor(const Annotation& note) {
    auto menu = std::make_unique<QMenu>();
    QPointer<NotesBar> self(this);
    const AnnotationID id = note.id;
    menu->addAction("Edit Note", [self, id] {
        if (self && self->onEditRequested) self->onEditRequested(id);
    });
    menu->addAction("Delete Note", [self, id] {
        if (self && self->onDelete) self->onDelete(id);
    });
    return menu;
}

std::vector<Chip*> NotesBar::chipViews() const {
    std::vector<Chip*> shown;
    for (int index = 0; index < row_->count(); ++index)
        if (auto* chip = dynamic_cast<Chip*>(row_->itemAt(index)->widget())) shown.push_back(chip);
    return shown;
}

// Both ends of a note count as inside, and on a tie the earlier note in the list wins. With notes
// at 0 to 10 and 4 to 6, time 5 gives the second, being shorter; time 12 lies in neither and gives
// the second again, its start being 8 away against 12.
std::optional<Annotation> NotesBar::noteAt(double seconds) const {
    const Annotation* best = nullptr;
    for (const Annotation& note : notes)
        if (note.range.start <= seconds && seconds <= note.range.end &&
            (best == nullptr || note.range.duration() < best->range.duration()))
            best = &note;
    if (best != nullptr) return *best;
    for (const Annotation& note : notes)
        if (best == nullptr || std::abs(note.range.start - seconds) < std::abs(best->range.start - seconds))
            best = &note;
    if (best != nullptr) return *best;
    return std::nullopt;
}

void NotesBar::beginEditing(AnnotationID id) {
    const auto found = std::find_if(notes.begin(), notes.end(), [id](const Annotation& n) { return n.id == id; });
    if (found == notes.end()) return;
    // Cleared before showEditor, which takes a set `drafting` as the sign of a new note and shows
    // its placeholder.
    drafting.reset();
    editing = id;
    showEditor(QString::fromStdString(found->text));
}

void NotesBar::showEditor(const QString& text) {
    editor->setPlaceholderText(drafting ? "Note" : QString());
    chips->hide();
    if (onEditingChanged) onEditingChanged(true);
    place();
    editor->open(text);
}

void NotesBar::endEditing() {
    if (!editing && !drafting) return;
    // Cleared before the field is hidden: should hiding it report the end of editing, that handler
    // finds nothing to commit.
    editing.reset();
    drafting.reset();
    const QWidget* focused = QApplication::focusWidget();
    // Asked before hiding, which can move the focus. If another widget has the keyboard by now, it
    // keeps it.
    const bool hadKeyboard = focused == editor || focused == nullptr;
    editor->hide();
    chips->show();
    if (onEditingChanged) onEditingChanged(false);
    if (hadKeyboard) refocusContent(*this);
}

void NotesBar::commit() {
    if (drafting) {
        // Copied out first, since endEditing resets `drafting`. The callback runs last, when the
        // bar is closed and may be given new notes. A draft of blanks only is dropped.
        const TimeRange range = *drafting;
        const std::string text = editor->text().trimmed().toStdString();
        endEditing();
        if (!text.empty() && onCreate) onCreate(range, text);
        return;
    }
    if (editing) {
        const AnnotationID id = *editing;
        // Unlike a draft, an edit is passed on untrimmed and even when empty;
        // NoteFlow::saveNoteEdit words an emptied note as deleted.
        const std::string text = editor->text().toStdString();
        endEditing();
        if (onCommit) onCommit(id, text);
    }
}

} // namespace tarnix
