#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/time/time_range.h"

namespace tarnix {

// A note the editor wrote on a stretch of a shot.
struct Annotation {
    AnnotationID id;
    ShotID shotID;
    TimeRange range;
    std::string text;
    Date createdAt;

    bool operator==(const Annotation& other) const;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::Annotation> {
    std::size_t operator()(const tarnix::Annotation& annotation) const noexcept;
};
