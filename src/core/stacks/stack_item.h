#pragma once

#include "domain/clip.h"
#include "domain/shot.h"
#include "domain/stack.h"

namespace tarnix {

// A select of a stack with the shot it is on and that shot's clip.
struct StackItem {
    Range range;
    Clip clip;
    Shot shot;

    bool operator==(const StackItem&) const = default;
};

} // namespace tarnix
