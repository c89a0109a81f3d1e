/*
 * Runs one paste into the editor by pressing its menu items, then reports how it went. The
 * deadline is set before the editor is looked for, so the searches and presses share one time
 * budget. Each way out goes through finishWithOutcome, which logs, leaves the outcome on the
 * pasteboard and ends the process. The mode must be read before that, because writing the outcome
 * clears the pasteboard.
 */
#include "insert/insert_helper.h"

#include <syslog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <thread>

#include "insert/accessible_element.h"
#include "insert/atspi_element.h"
#include "insert/final_cut_process.h"
#include "insert/insert_exchange.h"
#include "insert/named_pasteboard.h"

namespace tarnix {

namespace {

// The three key equivalents the helper presses: key and mask.
constexpr const char* viewKey = "2";
constexpr long viewMask = 0;
constexpr const char* pasteKey = "v";
constexpr long insertMask = 0;
// 10 is 2 for Alt plus 8 for no Ctrl, so Alt+V; the 0 of the other two is Ctrl alone.
constexpr long connectMask = 10;

// Lets the editor show the timeline the first press asked for before the
// paste goes to it.
constexpr std::chrono::milliseconds settle{150};

// A missing item, or one whose enabled state cannot be read, counts as not pressed.
bool pressIfEnabled(const ElementRef& item) {
    if (!item || !axBoolAttribute(*item, "AXEnabled").value_or(false)) return false;
    return item->performAction("AXPress");
}

// A failure here does not end the run: without a mode it goes on as an insert, unless an argument
// asks for a connect.
std::optional<std::string> modeOnPasteboard() {
    try {
        return NamedPasteboard(InsertExchange::pasteboardName).stringForType(InsertExchange::modeType);
    } catch (const std::exception& failure) {
        insertLog(std::string("no named pasteboard: ") + failure.what());
        return std::nullopt;
    }
}

} // namespace

void insertLog(std::string_view message) {
    [[maybe_unused]] static const bool opened = [] {
        openlog("TarnixInsert", LOG_PID, LOG_USER);
        return true;
    }();
    // The length is passed along because a string_view need not end in a null character.
    std::fprintf(stderr, "com.tarnix.Tarnix.Insert [insert] %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    syslog(LOG_INFO, "[insert] %.*s", static_cast<int>(message.size()), message.data());
}

void finishWithOutcome(Outcome outcome) {
    const std::string word(toText(outcome));
    insertLog("finished: " + word);
    try {
        NamedPasteboard pasteboard(InsertExchange::pasteboardName);
        pasteboard.clearContents();
        pasteboard.setString(word, InsertExchange::outcomeType);
    } catch (const std::exception& failure) {
        insertLog(std::string("outcome not written: ") + failure.what());
    }
    // _Exit flushes no streams and runs no exit handlers or static destructors, so open output is
    // flushed first.
    std::fflush(nullptr);
    std::_Exit(exitStatus(outcome));
}

void insertHelperMain(const std::vector<std::string>& arguments) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + InsertExchange::helperBudget;
    // Never below zero, so it can serve as a wait or a timeout as it is.
    const auto left = [deadline] {
        return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                        std::chrono::milliseconds(0));
    };
    answerBy(deadline);
    const std::optional<int> finalCut = findFinalCut();
    if (!finalCut) finishWithOutcome(Outcome::finalCutNotOpen);
    if (!accessibilityEnabled(left())) finishWithOutcome(Outcome::notAllowed);
    const ElementRef application = applicationElement(*finalCut);

    // The result is not looked at: the paste is tried even when this item is missing or disabled.
    pressIfEnabled(findMenuItem(*application, viewKey, viewMask));
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(settle, left()));

    const std::optional<std::string> asked = modeOnPasteboard();
    // Either source can ask for a connect, and neither can take back the other's request.
    bool connect = asked == "connect";
    std::string joined;
    for (const std::string& argument : arguments) {
        if (argument == "connect") connect = true;
        joined += (joined.empty() ? "" : " ") + argument;
    }
    insertLog("arguments: " + joined + "; asked: " + asked.value_or("nothing"));

    if (pressIfEnabled(findMenuItem(*application, pasteKey, connect ? connectMask : insertMask)))
        finishWithOutcome(connect ? Outcome::connected : Outcome::inserted);
    if (left().count() == 0) insertLog("the editor did not answer in time");
    finishWithOutcome(Outcome::noPaste);
}

} // namespace tarnix
