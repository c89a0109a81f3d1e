#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "domain/editorial/export_options.h"
#include "export/fcpxml_item.h"

namespace tarnix::XMEML {

inline constexpr std::string_view version = "5";

// A whole XMEML version 5 document for Premiere Pro and DaVinci Resolve: a
// sequence per timeline, one per distinct multicam group, then bins of the
// selects as master clips. Throws FCPXML::ExportError as the FCPXML writer
// does.
std::string document(const std::vector<FCPXML::Timeline>& timelines, const ExportOptions& options);
std::string document(const FCPXML::Timeline& timeline, const ExportOptions& options);

} // namespace tarnix::XMEML
