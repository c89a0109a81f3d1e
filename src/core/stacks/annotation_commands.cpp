/*
 * Adds, edits and deletes the notes on shots. Each change looks up what it needs first, writes the
 * store, registers an undo step and then reports the shot concerned. The undo and redo handlers
 * repeat the work through small helpers rather than through the commands. The reads at the end go
 * straight to the store.
 */
#include "core/stacks/annotation_commands.h"

#include <cmath>

#include "core/footage/existing_footage.h"
#include "core/search/reject_commands.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "core/studio/undo.h"
#include "domain/base/text.h"
#include "store/annotations.h"

namespace tarnix {

namespace {

void notesChanged(Studio& studio, ShotID shot) {
    if (studio.onAnnotationsChanged) studio.onAnnotationsChanged(shot);
}

// Whether a shot holds a note shows in search, so adding or removing one
// refreshes the shot's flags as well. The note comes back on the shot that
// holds its start now, for the one it was made on may have been read again.
void putNote(Studio& studio, const Annotation& note, const ShotPlace& place) {
    // The shot comes from the restored row, not from the note kept in the undo step, whose shot
    // may be out of date.
    const Annotation restored = restoreAnnotation(*studio.store, note, place);
    refreshShotFlags(studio, {restored.shotID});
    notesChanged(studio, restored.shotID);
}

// The deleted row tells which shot to refresh; for a note already gone nothing is refreshed or
// reported.
void takeNote(Studio& studio, AnnotationID note) {
    const std::optional<Annotation> gone = deleteAnnotation(*studio.store, note);
    if (!gone) return;
    refreshShotFlags(studio, {gone->shotID});
    notesChanged(studio, gone->shotID);
}

// A clip not probed yet has no length to hold the note to.
void checkNoteRange(Studio& studio, ShotID shot, TimeRange range) {
    const Clip clip = existingClip(studio, existingShot(studio, shot).clipID);
    // With a clip duration of 12, the stretches 10 to 12 and 5 to 5 pass and 10 to 12.5 is
    // refused; with a duration of 0 the end is not held to the clip, so 10 to 12.5 passes.
    const bool inside = std::isfinite(range.start) && std::isfinite(range.end) && range.start >= 0 &&
                        range.start <= range.end && (!(clip.duration > 0) || range.end <= clip.duration);
    if (!inside) throw Error("A note has to lie inside its clip, its end no earlier than its start.");
}

} // namespace

Annotation addAnnotation(Studio& studio, ShotID shot, TimeRange range, const std::string& text) {
    return runCommand(studio, "add_annotation", std::nullopt, [&] {
        checkNoteRange(studio, shot, range);
        const ShotPlace place = placeOf(existingShot(studio, shot));
        const Annotation note = insertAnnotation(*studio.store, shot, range, text);
        refreshShotFlags(studio, {shot});
        // Undo needs only the id, while redo holds the whole note, so that it can come back under
        // the same id.
        registerUndo(studio, UndoStep{"Annotate",
                                      [&studio, id = note.id] { takeNote(studio, id); },
                                      [&studio, note, place] { putNote(studio, note, place); },
                                      {},
                                      {}});
        notesChanged(studio, shot);
        return note;
    });
}

void setAnnotation(Studio& studio, AnnotationID annotation, const std::string& text) {
    const std::string trimmed(trimmedWhitespace(text));
    // Handled before the command starts, so that clearing a note runs and is undone as a deletion,
    // not as an edit.
    if (trimmed.empty()) return removeAnnotation(studio, annotation);
    runCommand(studio, "set_annotation", std::nullopt, [&] {
        const std::optional<Annotation> note = tarnix::annotation(*studio.store, annotation);
        // The stored text is compared untrimmed: a note added as " hi " and then set to "hi"
        // counts as changed.
        if (!note || note->text == trimmed) return;
        setAnnotationText(*studio.store, annotation, trimmed);
        // The note's row names its shot as it is now.
        const auto write = [&studio, annotation](const std::string& words) {
            setAnnotationText(*studio.store, annotation, words);
            // Without a row there is no shot to report, so the callback is skipped.
            if (const std::optional<Annotation> now = tarnix::annotation(*studio.store, annotation))
                notesChanged(studio, now->shotID);
        };
        registerUndo(
            studio,
            UndoStep{
                "Edit Note", [write, old = note->text] { write(old); }, [write, trimmed] { write(trimmed); }, {}, {}});
        notesChanged(studio, note->shotID);
    });
}

void removeAnnotation(Studio& studio, AnnotationID annotation) {
    runCommand(studio, "remove_annotation", std::nullopt, [&] {
        const std::optional<Annotation> note = tarnix::annotation(*studio.store, annotation);
        if (!note) return;
        // Needed by the undo, and looked up first: a shot that cannot be found throws here, before
        // the note is deleted.
        const ShotPlace place = placeOf(existingShot(studio, note->shotID));
        deleteAnnotation(*studio.store, annotation);
        refreshShotFlags(studio, {note->shotID});
        registerUndo(studio, UndoStep{"Delete Note",
                                      [&studio, note = *note, place] { putNote(studio, note, place); },
                                      [&studio, annotation] { takeNote(studio, annotation); },
                                      {},
                                      {}});
        notesChanged(studio, note->shotID);
    });
}

// The store argument selects the store's overload of the same name, so this does not call itself.
std::vector<Annotation> annotations(Studio& studio, ShotID shot) { return annotations(*studio.store, shot); }

std::vector<Annotation> projectAnnotations(Studio& studio, ProjectID project) {
    return projectAnnotations(*studio.store, project);
}

} // namespace tarnix
