/*
 * Turns what the viewer's note row and tag editor produce into calls on the studio and tells the
 * host how each one went. A call carries three parts: the work done on the Studio, a handler for
 * its result, and a handler that says a failure's sentence in the host. After a change that went
 * through, the handler says it first and then tells the host that notes changed. Reports of
 * changed notes come in separately through the fan-out and reload the viewer only when they
 * concern the shot on screen.
 */
#include "app/viewer/note_flow.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "app/keys/bound_chord.h"
#include "app/link/studio_link.h"
#include "app/viewer/notes_bar.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/viewer_host.h"
#include "core/labels/tag_commands.h"
#include "core/stacks/annotation_commands.h"
#include "domain/base/text.h"

namespace tarnix {

// Cuts at grapheme boundaries, which are byte offsets into the repaired text, so the cut must be
// made in that same string. The boundaries must hold one entry more than there are clusters, and
// so at least one even for empty text. For "abc" with boundaries 0, 1, 2, 3, a count of 2 cuts at
// byte 2 and gives "ab"; a count of 60 is held to 3 and gives the whole text.
QString firstCharacters(const std::string& text, std::size_t count) {
    const std::string valid = validUTF8(text);
    const std::vector<std::size_t> bounds = graphemeBoundaries(valid);
    const std::size_t clusters = bounds.size() - 1;
    return QString::fromStdString(valid.substr(0, bounds[std::min(count, clusters)]));
}

NoteFlow::NoteFlow(StudioLink& studio, ViewerHost& host, ViewerController& viewer, QObject& parent)
    : QObject(&parent), studio_(studio), host_(host), viewer_(viewer) {
    studio.fanout().notes.listen(*this, [this](ShotID shot) { notesChanged(shot); });
}

void NoteFlow::editNoteAtPlayhead() {
    // noteAt falls back to the note starting nearest, so the message below is reached only when
    // the bar has no notes at all.
    if (const std::optional<Annotation> note = viewer_.views.notesBar->noteAt(viewer_.transport.playerTime()))
        return viewer_.views.notesBar->beginEditing(note->id);
    QString text = "no note on this shot";
    if (const std::optional<KeyChord> chord = boundChord("note.type", KeyContext::any))
        text += " (" + chord->displayText() + " to write one)";
    host_.say(text);
}

void NoteFlow::deleteNoteAtPlayhead() {
    if (const std::optional<Annotation> note = viewer_.views.notesBar->noteAt(viewer_.transport.playerTime()))
        deleteNote(note->id);
}

void NoteFlow::createNote(ShotID shot, TimeRange range, const std::string& text) {
    // The text comes in by reference and is captured by copy, so that the work does not depend on
    // the caller's string still being there.
    studio_.call(
        *this, [shot, range, text](Studio& studio) { return addAnnotation(studio, shot, range, text); },
        [this](const Annotation& stored) {
            host_.say("note: " + firstCharacters(stored.text, 60));
            // The shot on screen is asked for now, not taken from the call: the viewer may have
            // moved on, and the row must show the notes of the shot it is at.
            const std::optional<Shot> shown = viewer_.state.shotOnScreen();
            viewer_.loadNotes(shown ? std::optional(shown->id) : std::nullopt);
            host_.notesChanged();
        },
        [this](const QString& sentence) { host_.say(sentence); });
}

void NoteFlow::saveNoteEdit(AnnotationID id, const std::string& text) {
    studio_.call(
        *this, [id, text](Studio& studio) { setAnnotation(studio, id, text); },
        [this, text] {
            const QString typed = QString::fromStdString(text);
            // This only picks the words of the message; the text went to setAnnotation as typed.
            // all_of holds for an empty string too, so no text and mere spaces or tabs are both
            // reported as a deletion.
            const bool emptied = std::all_of(typed.begin(), typed.end(), [](QChar c) { return c == ' ' || c == '\t'; });
            host_.say(emptied ? QString("note deleted") : "note: " + firstCharacters(text, 60));
            host_.notesChanged();
        },
        [this](const QString& sentence) { host_.say(sentence); });
}

void NoteFlow::deleteNote(AnnotationID id) {
    studio_.call(
        *this, [id](Studio& studio) { removeAnnotation(studio, id); },
        [this] {
            QString text = "note deleted";
            if (const std::optional<KeyChord> chord = boundChord("edit.undo", KeyContext::any))
                text += " (" + chord->displayText() + " puts it back)";
            host_.say(text);
            host_.notesChanged();
        },
        [this](const QString& sentence) { host_.say(sentence); });
}

void NoteFlow::saveTags(ClipID clip, const std::vector<std::string>& given) {
    studio_.call(
        *this,
        [clip, given](Studio& studio) {
            // Read within the call, so the difference is taken against what is stored now, not
            // against what the editor showed when it opened.
            const std::vector<std::string> read = tags(studio, clip);
            // set_difference needs both sides sorted, and the sets also drop duplicates. With a
            // and b stored and b, c, c given, c is added, a is removed and b is left alone.
            const std::set<std::string> stored(read.begin(), read.end());
            const std::set<std::string> wanted(given.begin(), given.end());
            std::vector<std::string> adding;
            std::vector<std::string> removing;
            std::ranges::set_difference(wanted, stored, std::back_inserter(adding));
            std::ranges::set_difference(stored, wanted, std::back_inserter(removing));
            if (!adding.empty()) addTags(studio, adding, {clip});
            if (!removing.empty()) removeTags(studio, removing, {clip});
            return !adding.empty() || !removing.empty();
        },
        [this, given](bool changed) {
            viewer_.reloadShownTags();
            if (!changed) return;
            // The message names the whole wanted set, sorted and without duplicates, not just what
            // was added.
            const std::set<std::string> sorted(given.begin(), given.end());
            QStringList names;
            for (const std::string& tag : sorted) names << QString::fromStdString(tag);
            host_.say(names.isEmpty() ? QString("tags cleared") : "tagged " + names.join(", "));
            host_.notesChanged();
        },
        [this](const QString& sentence) { host_.say(sentence); });
}

void NoteFlow::notesChanged(ShotID shot) {
    const std::optional<Shot> shown = viewer_.state.shotOnScreen();
    // A report on another shot is ignored, or its notes would replace those of the shot on screen.
    if (shown && shown->id == shot) viewer_.loadNotes(shot);
}

} // namespace tarnix
