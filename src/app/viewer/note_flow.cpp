#include "app/viewer/note_flow.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "app/keys/menu_pieces.h"
#include "app/main_window/main_view_controller.h"
#include "app/search/search_flow.h"
#include "app/studio_link.h"
#include "app/viewer/notes_bar.h"
#include "app/viewer/viewer_controller.h"
#include "core/labels/tag_commands.h"
#include "core/stacks/annotation_commands.h"
#include "domain/base/text.h"

namespace tarnix {

namespace {

// Long enough to be read once the search has answered.
constexpr double statusHold = 4;

} // namespace

QString firstCharacters(const std::string& text, std::size_t count) {
    const std::string valid = validUTF8(text);
    const std::vector<std::size_t> bounds = graphemeBoundaries(valid);
    const std::size_t clusters = bounds.size() - 1;
    return QString::fromStdString(valid.substr(0, bounds[std::min(count, clusters)]));
}

NoteFlow::NoteFlow(MainViewController& main) : QObject(&main), main_(main) {
    main.studio.fanout().notes.listen(*this, [this](ShotID shot) { notesChanged(shot); });
}

void NoteFlow::say(const QString& text) {
    if (main_.search && main_.search->trailingLabel)
        main_.search->showStatus(text, statusHold);
    else
        main_.showStatus(text);
}

void NoteFlow::searchAgain() { main_.runSearch(true); }

void NoteFlow::editNoteAtPlayhead() {
    ViewerController* viewer = main_.viewer;
    if (viewer == nullptr) return;
    if (const std::optional<Annotation> note = viewer->notesBar->noteAt(viewer->playerTime()))
        return viewer->notesBar->beginEditing(note->id);
    QString text = "no note on this shot";
    if (const std::optional<KeyChord> chord = boundChord("note.type", KeyContext::any))
        text += " (" + chord->displayText() + " to write one)";
    say(text);
}

void NoteFlow::deleteNoteAtPlayhead() {
    ViewerController* viewer = main_.viewer;
    if (viewer == nullptr) return;
    if (const std::optional<Annotation> note = viewer->notesBar->noteAt(viewer->playerTime())) deleteNote(note->id);
}

void NoteFlow::createNote(ShotID shot, TimeRange range, const std::string& text) {
    main_.studio.call(
        *this, [shot, range, text](Studio& studio) { return addAnnotation(studio, shot, range, text); },
        [this](const Annotation& stored) {
            say("note: " + firstCharacters(stored.text, 60));
            if (ViewerController* viewer = main_.viewer) {
                const std::optional<Shot> shown = viewer->shotOnScreen();
                viewer->loadNotes(shown ? std::optional(shown->id) : std::nullopt);
            }
            searchAgain();
        },
        [this](const QString& sentence) { say(sentence); });
}

void NoteFlow::saveNoteEdit(AnnotationID id, const std::string& text) {
    main_.studio.call(
        *this, [id, text](Studio& studio) { setAnnotation(studio, id, text); },
        [this, text] {
            const QString typed = QString::fromStdString(text);
            const bool emptied = std::all_of(typed.begin(), typed.end(), [](QChar c) { return c == ' ' || c == '\t'; });
            say(emptied ? QString("note deleted") : "note: " + firstCharacters(text, 60));
            searchAgain();
        },
        [this](const QString& sentence) { say(sentence); });
}

void NoteFlow::deleteNote(AnnotationID id) {
    main_.studio.call(
        *this, [id](Studio& studio) { removeAnnotation(studio, id); },
        [this] {
            QString text = "note deleted";
            if (const std::optional<KeyChord> chord = boundChord("edit.undo", KeyContext::any))
                text += " (" + chord->displayText() + " puts it back)";
            say(text);
            searchAgain();
        },
        [this](const QString& sentence) { say(sentence); });
}

void NoteFlow::saveTags(ClipID clip, const std::vector<std::string>& given) {
    main_.studio.call(
        *this,
        [clip, given](Studio& studio) {
            const std::vector<std::string> read = tags(studio, clip);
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
            if (ViewerController* viewer = main_.viewer) {
                const std::optional<Clip> shown = viewer->clipOnScreen();
                viewer->loadTags(shown ? std::optional(shown->id) : std::nullopt);
            }
            if (!changed) return;
            const std::set<std::string> sorted(given.begin(), given.end());
            QStringList names;
            for (const std::string& tag : sorted) names << QString::fromStdString(tag);
            say(names.isEmpty() ? QString("tags cleared") : "tagged " + names.join(", "));
            searchAgain();
        },
        [this](const QString& sentence) { say(sentence); });
}

void NoteFlow::notesChanged(ShotID shot) {
    ViewerController* viewer = main_.viewer;
    if (viewer == nullptr) return;
    const std::optional<Shot> shown = viewer->shotOnScreen();
    if (shown && shown->id == shot) viewer->loadNotes(shot);
}

} // namespace tarnix
