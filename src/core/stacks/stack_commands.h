#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/editorial/stack.h"

namespace tarnix {

class Studio;

// The commands on a project's stacks. Each is one undo step; a command
// that finds its stack gone does nothing (only its timing row is written).
// Names are kept as given: empty and repeated names are allowed. Errors are
// the store's.

// The stack a command is about to write into. An id that names none is
// refused with "There is no stack <id>." before anything is written, where
// the store would only fail on its foreign key.
Stack existingStack(Studio& studio, StackID id);

// "create_stack", undone as "New Stack": an empty stack after the project's
// last, without target or chapter; a project that does not exist is refused.
Stack createStack(Studio& studio, ProjectID project, const std::string& name);
// The stack a project without any is given when it is first shown, so that
// keeps have somewhere to go: made as createStack makes one, but no step of
// the history. Undoing it would only have it made again at the next look,
// in place of every step beneath it.
Stack createFirstStack(Studio& studio, ProjectID project, const std::string& name);
// The project's stacks by position; not a command.
std::vector<Stack> stacks(Studio& studio, ProjectID project);
// The stack the project's newest select went into, else its newest stack;
// not a command.
std::optional<StackID> latestStack(Studio& studio, ProjectID project);
// The stack's selects by position; not a command.
std::vector<Range> ranges(Studio& studio, StackID stack);
// "rename_stack", undone as "Rename Stack".
void renameStack(Studio& studio, StackID stack, const std::string& name);
// "set_stack_target", undone as "Stack Target"; none clears the target.
void setStackTarget(Studio& studio, StackID stack, std::optional<double> seconds);
// "delete_stack", undone as "Delete Stack": the stack goes with its selects,
// and undo brings both back under their ids. The other stacks keep their
// positions, so a project's positions may have gaps.
void deleteStack(Studio& studio, StackID stack);

} // namespace tarnix
