// The tags of the shown clip and the notes of the shown shot: loading them,
// their chips and the tag editor.

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <algorithm>

#include "app/keys/bound_chord.h"
#include "app/kit/chip.h"
#include "app/kit/key_root.h"
#include "app/kit/library_readings.h"
#include "app/kit/theme.h"
#include "app/link/studio_link.h"
#include "app/viewer/inline_editor.h"
#include "app/viewer/notes_bar.h"
#include "app/viewer/range_bar.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/viewer_host.h"
#include "core/labels/tag_commands.h"
#include "core/stacks/annotation_commands.h"
#include "core/stacks/export_timeline.h"

namespace tarnix {

// A failed read shows no chips and no notes rather than a sentence; the
// next showing reads again.
void ViewerController::loadTags(std::optional<ClipID> clip) {
    // The load number is taken before the empty case below, so a read still on its way for an
    // earlier clip no longer matches and can't bring its chips back.
    const std::uint64_t task = state.startTagsLoad();
    if (!clip) return showTags({});
    studio.call(
        *this, [id = *clip](Studio& service) { return emptyOnFailure([&] { return tarnix::tags(service, id); }); },
        [this, task, id = *clip](std::vector<std::string> read) {
            const std::optional<Clip> shown = state.clipOnScreen();
            // The reply is used only if no later load has begun and the clip asked for is still on
            // screen; either test failing drops it, since a newer load or showing fills the row.
            if (task != state.loads().tagsTask || !shown || shown->id != id) return;
            showTags(std::move(read));
        });
}

void ViewerController::reloadShownTags() {
    const std::optional<Clip> shown = state.clipOnScreen();
    loadTags(shown ? std::optional(shown->id) : std::nullopt);
}

// Works as loadTags does, with a load number of its own, so reloading the tags never outdates a
// read of the notes.
void ViewerController::loadNotes(std::optional<ShotID> shot) {
    const std::uint64_t task = state.startNotesLoad();
    if (!shot) return showNotes({});
    studio.call(
        *this,
        [id = *shot](Studio& service) { return emptyOnFailure([&] { return tarnix::annotations(service, id); }); },
        [this, task, id = *shot](std::vector<Annotation> read) {
            const std::optional<Shot> shown = state.shotOnScreen();
            if (task != state.loads().notesTask || !shown || shown->id != id) return;
            showNotes(read);
        });
}

void ViewerController::showTags(std::vector<std::string> list) {
    // The whole list goes into the state first: the chips below and editTags both read it from
    // there.
    state.takeTags(std::move(list));
    QLayout* row = views.tagChips->layout();
    // takeAt hands over the layout item but not its widget, so both are deleted here; the loop
    // ends when the row is empty and takeAt gives null.
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QString tip;
    if (const std::optional<KeyChord> chord = boundChord("clip.tag", KeyContext::any))
        tip = chord->displayText() + " to edit this clip's tags";
    // At most six chips are made. With nine tags the row shows the first six, while the editor
    // still opens with all nine.
    for (std::size_t index = 0; index < state.loads().tags.size() && index < 6; ++index) {
        const QString tag = QString::fromStdString(state.loads().tags[index]);
        auto* chip =
            new Chip(tag, std::string("tag"), true, Theme::blue(), false, Theme::emphasisFont(), views.tagChips);
        chip->text->setMaximumWidth(160);
        chip->setAccessibleName(tag);
        chip->setToolTip(tip);
        row->addWidget(chip);
    }
}

void ViewerController::setNotesHeight(int height) {
    if (notesHeight == height) return;
    notesHeight = height;
    placeStage();
}

// Also decides how high the notes bar is and which notes get a mark on the range bar. With no shot
// on screen the range stays empty.
void ViewerController::showNotes(const std::vector<Annotation>& notes) {
    std::optional<TimeRange> range;
    if (const std::optional<Shot> shot = state.shotOnScreen()) range = shot->range;
    views.notesBar->setNotes(notes, range);
    // The notes editor may have gone from under the keyboard.
    if (QApplication::focusWidget() == nullptr || QApplication::focusWidget() == window())
        refocusContent(*views.notesBar);
    // An open editor or a draft keeps the bar at its height even without notes, so a reload that
    // finds none does not close it while someone is typing.
    const bool writing = views.notesBar->editing || views.notesBar->drafting;
    setNotesHeight(!notes.empty() || writing ? 22 : 0);
    // A note on the whole shot gets no mark, as its start would say nothing about a moment; the
    // others are marked at their start. The bar is only set again when the list differs.
    std::vector<double> marks;
    for (const Annotation& note : notes)
        if (!coversWholeShot(note, range)) marks.push_back(note.range.start);
    if (marks != views.rangeBar->notes()) views.rangeBar->setNotes(std::move(marks));
}

void ViewerController::editTags() {
    if (!state.current() && !state.shownItem()) return;
    QStringList parts;
    for (const std::string& tag : state.loads().tags) parts << QString::fromStdString(tag);
    views.stripRow->hide();
    views.tagEditor->setGeometry(views.stripRow->geometry());
    views.tagEditor->open(parts.join(", "));
}

// Does nothing once the editor is hidden, so a second commit after the first has closed it has no
// effect. With no clip on screen the editor stays open and its text is kept.
void ViewerController::commitTags() {
    if (!views.tagEditor->isVisible()) return;
    const std::optional<Clip> clip = state.clipOnScreen();
    if (!clip) return;
    std::vector<std::string> list;
    // "Beach, , SUNSET " splits into three pieces; the blank one is dropped after trimming and the
    // list becomes "beach", "sunset". A field left empty gives an empty list, which is still
    // handed to the host.
    for (const QString& piece : views.tagEditor->text().split(',', Qt::SkipEmptyParts)) {
        // Spaces and tabs only: the field holds one line.
        QString tag = piece;
        while (!tag.isEmpty() && (tag.front() == ' ' || tag.front() == '\t')) tag.remove(0, 1);
        while (!tag.isEmpty() && (tag.back() == ' ' || tag.back() == '\t')) tag.chop(1);
        tag = tag.toLower();
        if (!tag.isEmpty()) list.push_back(tag.toStdString());
    }
    closeTagEditor();
    host_.tagsEdited(clip->id, list);
}

void ViewerController::closeTagEditor() {
    if (!views.tagEditor->isVisible()) return;
    const QWidget* focused = QApplication::focusWidget();
    // Read before the editor is hidden, because hiding a focused widget moves the focus. No focus
    // at all, or focus on the bare window, counts as the editor's own.
    const bool hadKeyboard = focused == views.tagEditor || focused == nullptr || focused == window();
    views.tagEditor->hide();
    views.stripRow->show();
    if (hadKeyboard) refocusContent(*views.stripRow);
}

// The note covers the shown select if there is one, else the marked range once either mark is set,
// else the whole shot. With none of these nothing opens.
void ViewerController::typeNote() {
    std::optional<TimeRange> range;
    if (state.shownItem())
        range = state.shownItem()->range.range;
    else if (state.current())
        range = state.inPoint() || state.outPoint() ? state.markedRange()
                                                    : std::optional<TimeRange>(state.current()->shot.range);
    if (!range) return;
    setNotesHeight(22);
    views.notesBar->editing.reset();
    // With the draft set and editing cleared, showNotes sees that a note is being written and
    // keeps the bar open if notes arrive meanwhile.
    views.notesBar->drafting = range;
    views.notesBar->showEditor({});
}

} // namespace tarnix
