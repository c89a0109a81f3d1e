#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "insert/outcome.h"

namespace tarnix {

// One run of the helper, straight through: find the editor, check that
// accessibility is on, press its Ctrl+2 item, pause, read the mode the panel
// left on the named pasteboard, press the paste item of that mode, and
// finish with the outcome. Never returns. `arguments` are those after the
// program's own path; "connect" among them asks for a connect. The run
// keeps within InsertExchange::helperBudget: what the editor has not
// answered by then counts as unanswered, and nothing is pressed after it.
[[noreturn]] void insertHelperMain(const std::vector<std::string>& arguments);

// Leaves only the outcome's word on the named pasteboard and ends the
// process with its status.
[[noreturn]] void finishWithOutcome(Outcome outcome);

// The helper's log: subsystem "com.tarnix.Tarnix.Insert", category
// "insert", to stderr and the system log. Nothing goes to stdout.
void insertLog(std::string_view message);

} // namespace tarnix
