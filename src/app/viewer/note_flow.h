#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/time/time_range.h"

namespace tarnix {

class StudioLink;
class ViewerController;
class ViewerHost;

// The first characters of a text as a reader counts them (graphemes), for
// the status line.
QString firstCharacters(const std::string& text, std::size_t count);

// The viewer's note flow: what the viewer's notes bar and tag editor
// produce, stored through the studio's note and tag commands, each outcome
// said in the host's status line; the note keys that act on the note under
// the playhead; and the viewer kept current as the studio reports changed
// notes. Holds no state of its own. Lives as long as its parent, within
// the host's and the viewer's life.
class NoteFlow final : public QObject {
public:
    NoteFlow(StudioLink& studio, ViewerHost& host, ViewerController& viewer, QObject& parent);

    // "note.edit" and "note.delete".
    void editNoteAtPlayhead();
    void deleteNoteAtPlayhead();

    void createNote(ShotID shot, TimeRange range, const std::string& text);
    void saveNoteEdit(AnnotationID id, const std::string& text);
    void deleteNote(AnnotationID id);
    void saveTags(ClipID clip, const std::vector<std::string>& tags);

    // The studio's report that a shot's notes changed.
    void notesChanged(ShotID shot);

private:
    StudioLink& studio_;
    ViewerHost& host_;
    ViewerController& viewer_;
};

} // namespace tarnix
