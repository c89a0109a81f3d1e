#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/editorial/export_options.h"
#include "export/fcpxml_item.h"

namespace tarnix::XMEML {

inline constexpr std::string_view version = "5";

// The sound channels of a clip's file, as the file says; nothing where that
// cannot be told, and the document then says two.
using ChannelCount = std::function<std::optional<std::int64_t>(const Clip&)>;

// A whole XMEML version 5 document for Premiere Pro and DaVinci Resolve: a
// sequence per timeline, one per distinct multicam group, then bins of the
// selects as master clips. Throws FCPXML::ExportError as the FCPXML writer
// does.
std::string document(const std::vector<FCPXML::Timeline>& timelines, const ExportOptions& options,
                     const ChannelCount& channels = {});
std::string document(const FCPXML::Timeline& timeline, const ExportOptions& options, const ChannelCount& channels = {});

} // namespace tarnix::XMEML
