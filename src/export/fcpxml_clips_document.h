#pragma once

#include <optional>
#include <string>
#include <vector>

#include "export/fcpxml_item.h"

namespace tarnix::FCPXML {

// An FCPXML 1.11 document of loose clips, one per range, with their
// keywords and markers, inside an event when one is named; the library is
// a path. Throws ExportError as document does.
std::string clipsDocument(const std::vector<Item>& items, const std::optional<std::string>& event,
                          const std::optional<std::string>& library);

// A position as "m:ss", or "h:mm:ss" from an hour on; 0:00 below zero.
std::string clockText(double seconds);

} // namespace tarnix::FCPXML
