#pragma once

#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/editorial/annotation.h"
#include "domain/time/time_range.h"

namespace tarnix {

class Studio;

// The commands on notes. Each changing run is one undo step and calls
// onAnnotationsChanged once with the note's shot; undo and redo call it
// again. A note that is gone is no error: the command does nothing. Errors
// are the store's.

// "add_annotation", undone as "Annotate": the text as given (even empty) on
// the stretch as given. Undo and redo keep the note's id and creation date.
// A shot that is not in the studio, or a stretch that is not finite and
// inside the shot's clip (when its length is known), is refused with a
// sentence before anything is written.
Annotation addAnnotation(Studio& studio, ShotID shot, TimeRange range, const std::string& text);
// "set_annotation", undone as "Edit Note": the text without white space at
// its ends; when nothing is left the note is deleted as removeAnnotation
// does. The same text again writes nothing.
void setAnnotation(Studio& studio, AnnotationID annotation, const std::string& text);
// "remove_annotation", undone as "Delete Note".
void removeAnnotation(Studio& studio, AnnotationID annotation);

// Reads, not commands: a shot's notes by start, a project's by creation.
std::vector<Annotation> annotations(Studio& studio, ShotID shot);
std::vector<Annotation> projectAnnotations(Studio& studio, ProjectID project);

} // namespace tarnix
