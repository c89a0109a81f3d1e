#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/editorial/annotation.h"
#include "domain/time/time_range.h"
#include "store/shots.h"
#include "store/studio_store.h"

namespace tarnix {

// Annotations and their full-text search.
struct AnnotationMatch {
    std::string text; // the shot's best-matching note
    double rank = 0; // lower is better

    bool operator==(const AnnotationMatch& other) const;
};

Annotation insertAnnotation(StudioStore& store, ShotID shot, TimeRange range, const std::string& text,
                            std::optional<AnnotationID> id = std::nullopt, std::optional<Date> created = std::nullopt);
// Answers the note it deleted, none when it was gone already.
std::optional<Annotation> deleteAnnotation(StudioStore& store, AnnotationID id);
// Writes a deleted note back under its id, on the shot of its clip that
// holds its start now (shotAt: the shot it was made on, at `place`, may have
// been read again since); answers it as written.
Annotation restoreAnnotation(StudioStore& store, const Annotation& note, const ShotPlace& place);
void setAnnotationText(StudioStore& store, AnnotationID id, const std::string& text);
std::optional<Annotation> annotation(StudioStore& store, AnnotationID id);
std::vector<Annotation> annotations(StudioStore& store, ShotID shot);
std::unordered_map<ShotID, std::vector<Annotation>> annotationsOfShots(StudioStore& store,
                                                                       const std::vector<ShotID>& shots);
std::vector<Annotation> projectAnnotations(StudioStore& store, ProjectID project);
std::unordered_map<ShotID, AnnotationMatch> searchAnnotations(StudioStore& store, std::string_view text);

} // namespace tarnix

template <>
struct std::hash<tarnix::AnnotationMatch> {
    std::size_t operator()(const tarnix::AnnotationMatch& match) const noexcept;
};
