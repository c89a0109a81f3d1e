#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/time/shoot_span.h"

namespace tarnix {

// Which project's shoot new footage continues, from recording times alone.
namespace ShootMatch {

// How far a project's span is widened on each side.
inline constexpr double margin = 43'200;

// The project whose widened span holds more than half of the dates; among
// equal counts the one whose footage ends latest. Nothing for no dates.
std::optional<ProjectID> match(const std::vector<Date>& dates, const std::unordered_map<ProjectID, ShootSpan>& spans);

} // namespace ShootMatch

} // namespace tarnix
