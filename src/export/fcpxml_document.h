#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "domain/editorial/export_options.h"
#include "export/fcpxml_item.h"

namespace tarnix::FCPXML {

// A whole FCPXML 1.11 document: the resources, one library holding one
// event with its keyword clips, a project per timeline and the keyword
// collections. Throws ExportError when there is nothing to export or a
// clip's file cannot be found; nothing else is touched.
std::string document(const std::vector<Timeline>& timelines, std::string_view event, const ExportOptions& options);
std::string document(const std::string& name, const std::vector<Item>& items, std::string_view event,
                     const ExportOptions& options);

} // namespace tarnix::FCPXML
