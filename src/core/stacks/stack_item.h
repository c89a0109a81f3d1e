#pragma once

#include "domain/editorial/stack.h"
#include "domain/footage/clip.h"
#include "domain/footage/shot.h"

namespace tarnix {

// A select of a stack with the shot it is on and that shot's clip.
struct StackItem {
    Range range;
    Clip clip;
    Shot shot;

    bool operator==(const StackItem&) const = default;
};

} // namespace tarnix
