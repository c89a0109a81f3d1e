#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/fcpxml_item.h"
#include "export/internal/fcpxml_time.h"

namespace tarnix::FCPXML {

// The marks of a select shown by an element whose used range starts at frame
// start and lasts length frames of frame; offset is the frame at which the
// clip's time 0 lies. The part of the day becomes a chapter mark at the
// start carrying the reason; notes on one frame share one mark.
std::vector<Mark> marks(const Item& item, std::int64_t start, std::int64_t length, std::int64_t offset,
                        FrameDuration frame);

// One marker or chapter-marker element a line, each one frame long.
std::string markerLines(const std::vector<Mark>& marks, FrameDuration frame, std::string_view indent);

// What an element showing the item over those frames holds of the select's
// notes: a keyword element with its keywords, when it has any, then its
// marks, a line each at the indent.
std::string annotationLines(const Item& item, std::int64_t start, std::int64_t length, std::int64_t offset,
                            FrameDuration frame, std::string_view indent);

} // namespace tarnix::FCPXML

namespace tarnix::XMEML {

// The same marks on a clip item counting frames of its media at a whole
// time base (pulled down when ntsc).
std::vector<FCPXML::Mark> marks(const FCPXML::Item& item, std::int64_t start, std::int64_t length,
                                std::int64_t timebase, bool ntsc);

} // namespace tarnix::XMEML
