/*
 * Checks the readers that take tool arguments out of JSON, the routing of a call by tool name, and
 * the choice of search scope. The reader tests work on parsed JSON alone, while those that route a
 * call or need a scope build their own StudioService, set its store or queue first and then pass
 * its studio. Refusals are compared as whole sentences through one helper, so a changed word in a
 * message fails here.
 */
#include <gtest/gtest.h>

#include <functional>

#include "serve/mcp_tools.h"
#include "serve/tool_catalog.h"
#include "serve_fixture.h"
#include "store/focus.h"
#include "store/projects.h"
#include "support/studio_fixture.h"

namespace tarnix::testing {
namespace {

// The failure message a reader throws, or "" when it reads.
std::string refusal(const std::function<void()>& read) {
    // A Failure must also carry the invalidParams code and no data, while another exception gives
    // only its words. The EXPECT checks don't end the function, so the message still reaches the
    // caller's own comparison.
    try {
        read();
        return "";
    } catch (const JSONRPC::Failure& failure) {
        EXPECT_EQ(failure.code, JSONRPC::invalidParams);
        EXPECT_FALSE(failure.data);
        return failure.what();
    } catch (const std::exception& error) {
        return error.what();
    }
}

TEST(MCPTools, ReadsRequiredArgumentsWithExactRefusals) {
    // One object serves both the accepted and the refused reads; the refused ones come from the
    // table below.
    const auto args = nlohmann::json::parse(R"({
        "int": 12, "float": 12.0, "fraction": 12.7, "negative": -12.7, "digits": "12", "yes": true, "nothing": null,
        "empty": "", "space": " ", "ids": [1, 2.9], "whole": [1, 2.0], "huge": 1e19, "mixed": [1, "2"], "none": [], "five": 5,
        "texts": ["a", "", 3, "b"], "blank": ["", 4]
    })");
    EXPECT_EQ(MCPTools::requiredInt(args, "int"), 12);
    // 12.0 is a float in JSON but loses nothing as an integer, so it reads as 12, where 12.7 is
    // refused.
    EXPECT_EQ(MCPTools::requiredInt(args, "float"), 12);
    // A boolean passes as an integer, true being 1, though the digits "12" in a string do not.
    EXPECT_EQ(MCPTools::requiredInt(args, "yes"), 1);
    EXPECT_EQ(MCPTools::requiredNumber(args, "int"), 12.0);
    // The string is not trimmed before the check for emptiness, so a single space is a value.
    EXPECT_EQ(MCPTools::requiredString(args, "space"), " ");
    EXPECT_EQ(MCPTools::requiredInts(args, "whole"), (std::vector<std::int64_t>{1, 2}));
    // A list of strings drops what it can't use: the empty string and the 3 go, and "a" and "b"
    // stay in order. It is refused only when nothing is left, as with ["", 4]. A list of integers
    // is stricter, and one bad element such as "2" refuses the whole.
    EXPECT_EQ(MCPTools::requiredStrings(args, "texts"), (std::vector<std::string>{"a", "b"}));

    struct Case {
        std::function<void()> read;
        std::string message;
    };
    // Lists have two sentences: a value that is no array "must be an array", and an array with
    // nothing usable or a wrong integer "must be a non-empty array". The lambdas hold args by
    // reference, so they have to run within this test.
    const Case cases[] = {
        {[&] {
             MCPTools::requiredInt(nlohmann::json{{"project", "12"}}, "project");
         },
         "project is required and must be an integer"},
        {[&] { MCPTools::requiredInt(args, "digits"); }, "digits is required and must be an integer"},
        // An id is a whole number: a fraction names no row, and is not cut
        // to one that does.
        {[&] { MCPTools::requiredInt(args, "fraction"); }, "fraction is required and must be an integer"},
        {[&] { MCPTools::requiredInt(args, "negative"); }, "negative is required and must be an integer"},
        {[&] { MCPTools::requiredInt(args, "huge"); }, "huge is required and must be an integer"},
        {[&] { MCPTools::requiredInts(args, "ids"); }, "ids is required and must be a non-empty array of integers"},
        {[&] { MCPTools::requiredInt(args, "nothing"); }, "nothing is required and must be an integer"},
        {[&] { MCPTools::requiredInt(args, "Project"); }, "Project is required and must be an integer"},
        {[&] { MCPTools::requiredNumber(args, "digits"); }, "digits is required and must be a number"},
        {[&] { MCPTools::requiredString(args, "empty"); }, "empty is required and must be a non-empty string"},
        {[&] { MCPTools::requiredString(args, "int"); }, "int is required and must be a non-empty string"},
        {[&] { MCPTools::requiredInts(args, "mixed"); }, "mixed is required and must be a non-empty array of integers"},
        {[&] { MCPTools::requiredInts(args, "none"); }, "none is required and must be a non-empty array of integers"},
        {[&] { MCPTools::requiredInts(args, "five"); }, "five is required and must be an array of integers"},
        {[&] { MCPTools::requiredStrings(args, "blank"); },
         "blank is required and must be a non-empty array of strings"},
        {[&] { MCPTools::requiredStrings(args, "space"); }, "space is required and must be an array of strings"},
    };
    // A reader that wrongly accepts its argument makes refusal return "", which matches none of
    // the messages.
    for (const auto& c : cases) EXPECT_EQ(refusal(c.read), c.message);
}

TEST(MCPTools, ReadsOptionalArgumentsByTheirType) {
    const auto args = nlohmann::json::parse(R"({"limit": 2.5, "count": 4.0, "unit": 3, "name": "x"})");
    // An optional argument of the wrong type counts as not given and is not refused: 2.5 gives no
    // integer, while 4.0 gives 4.
    EXPECT_FALSE(MCPTools::optionalInt(args, "limit"));
    EXPECT_EQ(MCPTools::optionalInt(args, "count"), 4);
    EXPECT_FALSE(MCPTools::optionalString(args, "unit"));
    EXPECT_EQ(MCPTools::optionalString(args, "name"), "x");
}

TEST(MCPTools, RoutesNamesExactlyAndRefusesUnknownOnes) {
    StudioService service;
    EXPECT_EQ(callTool("saved_searches", nlohmann::json::object(), service.studio),
              nlohmann::json::parse(R"({"searches":[]})"));
    // Names are neither trimmed nor matched across case, and the message repeats the name as it
    // was given. For the empty name it therefore ends in the space after "named".
    for (std::string name : {"x", "Saved_searches", "saved_searches ", ""})
        EXPECT_EQ(refusal([&] { callTool(name, nlohmann::json::object(), service.studio); }), "no tool named " + name);
    // A refused argument stops the routing at the area that owns the name.
    EXPECT_EQ(refusal([&] { callTool("remove_saved_search", nlohmann::json::object(), service.studio); }),
              "search is required and must be an integer");
    EXPECT_EQ(MCPTools::errorResult("no"),
              nlohmann::json::parse(R"({"content":[{"text":"no","type":"text"}],"isError":true})"));
}

// Once a quit has begun nobody waits for a read's answer: the read is
// refused unrun, with a sentence its caller is shown, and a change still
// runs whole.
TEST(MCPTools, OnceAQuitBeginsAReadIsRefusedUnrunAndAChangeRuns) {
    StudioService service;
    // The queue is closing before the first call, so all of the calls below meet a quit already
    // under way.
    service.queue.beginClosing();
    for (std::string name : {"projects", "search", "studio_summary"})
        EXPECT_EQ(refusal([&] {
                      callTool(name, {{"query", ""}}, service.studio);
                  }),
                  "Tarnix is quitting, so this was not read.")
            << name;
    // The answer alone could come from a change that was never stored, so the store is asked as
    // well.
    EXPECT_EQ(callTool("create_project", {{"name", "Pier"}}, service.studio)["name"], "Pier");
    EXPECT_EQ(projects(*service.store).size(), 1u);
    // A name nobody owns says so, as before.
    EXPECT_EQ(refusal([&] { callTool("x", nlohmann::json::object(), service.studio); }), "no tool named x");
}

// What assistants are told is read-only a quit may answer unrun; what is not
// known to read counts as a change.
TEST(MCPTools, EveryToolSaidToBeReadOnlyCountsAsARead) {
    // The list comes from the definitions themselves, so a new tool described as read-only is
    // checked without an edit here. The check goes one way: a tool that only reads but does not
    // say so passes unnoticed.
    for (const auto& tool : MCPTools::toolDefinitions()) {
        const std::string name = tool["name"];
        // The search minds case, so a description has to spell "Read-only" just so to be covered.
        if (tool["description"].get<std::string>().find("Read-only") != std::string::npos) {
            EXPECT_TRUE(MCPTools::readsOnly(name)) << name;
        }
    }
    for (std::string_view change : {"create_stack", "add_media", "export_ranges", "undo", "cull_shot", "no_such_tool"})
        EXPECT_FALSE(MCPTools::readsOnly(change)) << change;
}

TEST(MCPTools, ScopesToTheProjectArgumentOrTheStudiosFocus) {
    StudioService service;
    // Wedding becomes the current project and Trip is only created, so a scope of Trip can come
    // from nothing but the argument.
    auto project = createProject(*service.store, "Wedding", {}, true);
    setSearchFocus(*service.store, SearchFocus::project);
    setCurrentProject(*service.store, project.id);
    const SearchScope own{SearchScope::Project{project.id}};
    const Project other = createProject(*service.store, "Trip", {}, true);
    EXPECT_EQ(MCPTools::projectScope(nlohmann::json{{"project", other.id.raw}}, service.studio),
              (SearchScope{SearchScope::Project{other.id}}));
    // A null project is the same as none and falls back to the focus.
    EXPECT_EQ(MCPTools::projectScope(nlohmann::json{{"project", nullptr}}, service.studio), own);
    // A project that is not there, or no id at all, is refused rather than
    // searched as nothing or as the studio's scope.
    EXPECT_EQ(refusal([&] {
                  MCPTools::projectScope(nlohmann::json{{"project", 4}}, service.studio);
              }),
              "There is no project 4.");
    // Text and fractions don't fall back to the focus, although the studio has one that would
    // serve.
    for (const nlohmann::json& given : {nlohmann::json("4"), nlohmann::json(4.5)})
        EXPECT_EQ(refusal([&] {
                      MCPTools::projectScope(nlohmann::json{{"project", given}}, service.studio);
                  }),
                  "project is required and must be an integer");
    // The focus decides the scope: nothing here unsets the current project, and still the whole
    // studio is searched.
    setSearchFocus(*service.store, SearchFocus::everything);
    EXPECT_EQ(MCPTools::projectScope(nlohmann::json::object(), service.studio), SearchScope{SearchScope::Everything{}});
}

} // namespace
} // namespace tarnix::testing
