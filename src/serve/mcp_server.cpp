/*
 * Answers MCP messages by method name: handle builds the answer to the plain methods at once and
 * passes a tool call on to callTool, which may answer later from a callback. Successful answers go
 * through decorate, and a tool's failure becomes an ordinary result marked isError instead of a
 * JSON-RPC error. Protocol failures thrown inside handle, such as an unsupported version, are
 * encoded there with their code and data.
 */
#include "serve/mcp_server.h"

#include <algorithm>
#include <future>

#include "core/studio/user_message.h"
#include "domain/base/log.h"
#include "domain/base/text.h"
#include "media/embed/embedder_error.h"
#include "media/media_error.h"
#include "serve/mcp_tools.h"
#include "serve/tool_catalog.h"
#include "store/sqlite_error.h"

namespace tarnix {

namespace {

// One hour, 3,600 seconds of 1,000 ms, sent as ttlMs with the tool list and the discovery answer.
constexpr std::int64_t timeToLiveMs = 3'600'000;

nlohmann::json serverInfo() { return {{"name", MCPServer::serverName}, {"version", MCPServer::serverVersion}}; }

// Every successful answer says it is complete and names the server.
nlohmann::json decorate(nlohmann::json result) {
    // Both keys are assigned, so a "resultType" or "_meta" already in the result is replaced.
    result["resultType"] = "complete";
    result["_meta"] = {{"io.modelcontextprotocol/serverInfo", serverInfo()}};
    return result;
}

bool supported(const std::string& version) {
    const auto& versions = MCPServer::supportedVersions();
    return std::find(versions.begin(), versions.end(), version) != versions.end();
}

// A message that names no version passes. Only a version that is named and not in the list is
// refused, and the refusal carries the list so the caller can pick another.
void checkVersion(const JSONRPC::Message& message) {
    auto requested = message.protocolVersion();
    if (!requested || supported(*requested)) return;
    throw JSONRPC::Failure(JSONRPC::unsupportedVersion, "Unsupported protocol version",
                           nlohmann::json{{"supported", MCPServer::supportedVersions()}, {"requested", *requested}});
}

} // namespace

// The error must hold an exception, since rethrowing is how its type is found and rethrowing a
// null pointer is undefined. Handlers are tried from the top, so the database, media and model
// errors are asked about before the general Error, whose handler returns the raw text to the
// caller.
std::string toolFailureText(std::string_view tool, std::exception_ptr error) {
    const auto sentenceOf = [&](const std::exception& raw) {
        std::string sentence = userMessage(error);
        // The raw text may name the caller's files, so it stays below info.
        Logger("mcp").debug(excerpt(tool) + " failed: " + cleanedText(raw.what()));
        return sentence;
    };
    try {
        std::rethrow_exception(error);
    } catch (const JSONRPC::Failure& failure) {
        return failure.what();
    } catch (const SQLiteError& database) {
        return sentenceOf(database);
    } catch (const MediaError& media) {
        return sentenceOf(media);
    } catch (const EmbedderError& model) {
        return sentenceOf(model);
    } catch (const Error& own) {
        // Our own errors describe themselves in the words callers are
        // promised.
        return own.what();
    } catch (const std::exception& library) {
        return sentenceOf(library);
    } catch (...) {}
    // Reached when what was thrown is not a std::exception: there is no what() to log, so the
    // caller gets just the general sentence.
    return userMessage(error);
}

const nlohmann::json& MCPServer::supportedVersions() {
    // Plain strings in braces make a JSON array, which is what supported searches and clients are
    // sent. defaultVersion has to stay in this list, or initialize would offer a version that
    // checkVersion then refuses.
    static const nlohmann::json versions = {"2026-07-28", "2025-11-25", "2025-06-18", "2025-03-26"};
    return versions;
}

const std::string& MCPServer::instructions() {
    static const std::string text =
        "Tarnix indexes a videographer's own footage and assembles selects from it.\n\n"
        "The loop is: search for a shot, then add_range its suggested in/out to a stack. Every search result "
        "carries `in` and `out` worked out from the frames that matched, so adding one is a second call and not a "
        "guess.\n\n"
        "A stack is a named ordered list of selects, and a scratch pile as much as a destination: move_ranges "
        "between stacks keeps ids, so nothing has to be re-found. set_rejected is how footage is culled; rejected "
        "shots leave results unless a query says rejected:yes.\n\n"
        "Every tool here is a command the app itself goes through, so everything you do is undoable by the person "
        "at the keyboard and shows up in their window as it happens.";
    return text;
}

void MCPServer::handle(const JSONRPC::Message& message, const Reply& reply) {
    // Asked before the method is looked at, so a tools/call sent without an id runs no tool.
    if (message.isNotification()) return reply(std::nullopt);
    // Still empty after the try in one case: a tools/call whose version passed. Other methods fill
    // it with a result, and a failure fills it with an error, so an empty body is the signal to
    // run the tool.
    std::optional<Bytes> body;
    try {
        nlohmann::json result;
        if (message.method == "server/discover") {
            result = discover();
        } else if (message.method == "initialize") {
            result = initialize(message);
        } else if (message.method == "ping") {
            result = decorate(nlohmann::json::object());
        } else if (message.method == "tools/list") {
            checkVersion(message);
            result = decorate({{"tools", toolCatalog()}, {"ttlMs", timeToLiveMs}, {"cacheScope", "private"}});
        } else if (message.method == "tools/call") {
            checkVersion(message);
        } else {
            throw JSONRPC::Failure(JSONRPC::methodNotFound, "no method " + excerpt(message.method));
        }
        if (message.method != "tools/call") body = JSONRPC::encodeResult(result, message.id);
    } catch (const JSONRPC::Failure& failure) {
        body = JSONRPC::encodeError(failure.code, failure.what(), failure.data, message.id);
    } catch (const std::exception& error) {
        body = JSONRPC::encodeError(JSONRPC::internalError, error.what(), std::nullopt, message.id);
    }
    // Outside the try: a reply is given once, and a tool may give it later.
    if (body) return reply(std::move(body));
    callTool(message, reply);
}

nlohmann::json MCPServer::initialize(const JSONRPC::Message& message) const {
    // An unknown version is no failure here, unlike in checkVersion: a request for "2025-06-18"
    // gets "2025-06-18" back, while "2020-01-01" or no version at all gets "2025-11-25".
    auto requested = message.protocolVersion();
    const std::string version = requested && supported(*requested) ? *requested : std::string(defaultVersion);
    return decorate({{"protocolVersion", version},
                     {"capabilities", {{"tools", {{"listChanged", false}}}}},
                     {"serverInfo", serverInfo()},
                     {"instructions", instructions()}});
}

nlohmann::json MCPServer::discover() const {
    return decorate({{"supportedVersions", supportedVersions()},
                     {"capabilities", {{"tools", nlohmann::json::object()}}},
                     {"instructions", instructions()},
                     {"ttlMs", timeToLiveMs},
                     {"cacheScope", "public"}});
}

void MCPServer::callTool(const JSONRPC::Message& message, const Reply& reply) {
    // Holds its own copies of the reply and the id, because a tool may finish after handle has
    // returned and the caller's message and reply are gone.
    const auto respond = [reply, id = message.id](const nlohmann::json& result) {
        reply(JSONRPC::encodeResult(decorate(result), id));
    };
    const auto& params = message.params();
    auto name = params.find("name");
    // A missing name is answered as a failed tool result, so the caller sees isError in a normal
    // response and not a JSON-RPC error code.
    if (name == params.end() || !name->is_string()) return respond(MCPTools::errorResult("tools/call needs a name"));
    static const nlohmann::json noArguments = nlohmann::json::object();
    auto given = params.find("arguments");
    // Both branches are const objects that already exist, so large arguments are referred to and
    // not copied. Arguments that are missing or not an object reach the tool as an empty object.
    const nlohmann::json& arguments = given != params.end() && given->is_object() ? *given : noArguments;
    std::string tool = name->get<std::string>();
    MCPTools::call(tool, arguments, studio_, [respond, tool](std::future<nlohmann::json> outcome) {
        nlohmann::json result;
        try {
            // get() rethrows what the tool failed with, which leads to the handler below. The text
            // is made from the answer before the answer is moved into structuredContent; the other
            // way round it would describe an emptied value.
            nlohmann::json answer = outcome.get();
            nlohmann::json text = {{"type", "text"}, {"text", JSONRPC::serializeText(answer)}};
            result = {{"content", nlohmann::json::array({text})},
                      {"structuredContent", std::move(answer)},
                      {"isError", false}};
        } catch (...) {
            // A failure's code and data stay behind; the assistant reads its
            // text.
            result = MCPTools::errorResult(toolFailureText(tool, std::current_exception()));
        }
        // Outside the try, so that an exception from the reply is not taken for a tool failure and
        // answered a second time.
        respond(result);
    });
}

} // namespace tarnix
