#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/base/id.h"
#include "domain/editorial/annotation.h"
#include "domain/editorial/export_options.h"
#include "domain/time/time_range.h"
#include "export/fcpxml_item.h"

namespace tarnix {

class Studio;

// A loose select to export: a shot with an in and an out in seconds of its
// clip.
struct ShotRange {
    ShotID shot;
    TimeRange range;

    bool operator==(const ShotRange&) const = default;
};

// The notes that belong on a select, in the order given: a point note
// inside [in, out], a stretch overlapping it by more than a touch; each at
// its start held inside the select. Notes without text are left out.
std::vector<FCPXML::Note> exportNotes(const std::vector<Annotation>& annotations, double in, double out);

// Timelines as Final Cut Pro (FCPXML, in the event "Tarnix") or Premiere Pro
// and DaVinci Resolve (XMEML) read them. The writer's errors pass through.
// XMEML names each file's own sound channels, read from the file.
std::string timelinesDocument(Studio& studio, ExportFormat format, const std::vector<FCPXML::Timeline>& timelines,
                              const ExportOptions& options);

// Loose selects: for Final Cut Pro clips in the event and library given;
// for the others one sequence named after the event, else after the one
// clip's file, else "Tarnix", without handles.
std::string rangesDocument(Studio& studio, ExportFormat format, const std::vector<FCPXML::Item>& items,
                           const std::optional<std::string>& event, const std::optional<std::string>& library);

// Runs a writer and answers its document; offline media becomes
// DrivesNeeded, naming the drives the clips lie on as the studio knows
// them, each once, in the order met. Other errors pass through.
std::string makeDocument(Studio& studio, const std::function<std::string()>& write);

// The file names of the clips a document of the items names whose files a
// look found changed while the user's work kept their shots, each clip
// once, in the order the document names them: the in and out points it
// carries were chosen on the file each replaced. Read when asked, so call
// it once the document is made.
std::vector<std::string> changedClips(Studio& studio, const std::vector<FCPXML::Item>& items,
                                      const ExportOptions& options);

// A document of loose selects, with the clips in it said changed.
struct RangesExport {
    std::string text;
    std::vector<std::string> changedClips;
};

// "export_ranges", detail "<format> <number of selects>": the selects in the
// order given, each held inside its clip, with their notes and parts of the
// day, as one document text. Changes nothing in the studio. Throws
// StudioError unknownShot for a shot or clip that is not there, emptyRange
// for a select that is empty inside its clip, FCPXML::ExportError
// emptyStack for no selects, DrivesNeeded for offline media, and the
// store's errors.
RangesExport exportRanges(Studio& studio, const std::vector<ShotRange>& selects, ExportFormat format,
                          const std::optional<std::string>& event, const std::optional<std::string>& library);

// The name of the part of the day each shot lies in, from the project's
// chapters in the search index, which is loaded first; shots without one
// are left out. Nothing is loaded for no shots. Throws what loading throws.
std::unordered_map<ShotID, std::string> chapterNamesByShot(Studio& studio, const std::vector<ShotID>& shots,
                                                           ProjectID project);

// The names of all the project's found moments by key, the first name of a
// repeated key winning; empty, with nothing worked out, when no key asked
// for is a found group's. Throws what making the found groups throws.
std::unordered_map<std::string, std::string> foundMomentNames(Studio& studio, const std::vector<std::string>& keys,
                                                              ProjectID project);

} // namespace tarnix
