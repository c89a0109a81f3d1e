#include "serve/tarnix_server.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "domain/base/json.h"
#include "domain/base/log.h"
#include "domain/base/text.h"
#include "serve/internal/server_routes.h"
#include "serve/json_rpc.h"

namespace tarnix {

namespace {

constexpr std::size_t panelNameLimit = 60;
constexpr std::chrono::seconds refusalNotePause{10};

std::string hexOf(const unsigned char* bytes, std::size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::string randomHex(std::size_t byteCount) {
    std::vector<unsigned char> bytes(byteCount);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw Error("This computer could not make a random token.");
    return hexOf(bytes.data(), bytes.size());
}

std::string newToken() { return randomHex(32); }

// Every byte pair is visited, so the time taken does not tell where two
// tokens of one length differ.
bool tokensMatch(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<std::string> storedToken(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json object;
    try {
        object = parseJson(text.str());
    } catch (const DecodingError&) {
        return std::nullopt;
    }
    if (!object.is_object()) return std::nullopt;
    auto token = object.find("token");
    if (token == object.end() || !token->is_string()) return std::nullopt;
    std::string value = token->get<std::string>();
    if (value.size() != 64) return std::nullopt;
    for (char& c : value) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return value;
}

constexpr std::size_t partialStampBytes = 8;
constexpr std::string_view partialSuffix = ".partial";

// Where the discovery file is written before it is moved into place: its
// own name, a dot, a random stamp and ".partial".
std::filesystem::path partialPath(const std::filesystem::path& file) {
    return file.parent_path() /
           (file.filename().string() + "." + randomHex(partialStampBytes) + std::string(partialSuffix));
}

bool isPartialOf(const std::string& name, const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + ".";
    if (name.size() != prefix.size() + partialStampBytes * 2 + partialSuffix.size()) return false;
    if (!name.starts_with(prefix) || !name.ends_with(partialSuffix)) return false;
    const std::string_view stamp = std::string_view(name).substr(prefix.size(), partialStampBytes * 2);
    return std::all_of(stamp.begin(), stamp.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A write cut short by a kill leaves its partial file behind; only this
// server writes them, so at start every one found is stale.
void removeStalePartials(const std::filesystem::path& file) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(file.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code ignored;
        if (isPartialOf(entry->path().filename().string(), file)) std::filesystem::remove(entry->path(), ignored);
    }
}

// Written whole under a fresh name made owner-only from the start, flushed,
// then moved over the old file, so no reader ever sees a partial file or one
// readable by others.
bool writeDiscovery(const ServerAddress& address, const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return false;
    const std::string text = JSONRPC::serializeText(
        {{"port", address.port}, {"token", address.token}, {"url", address.url()}, {"mcp", address.mcpURL()}});
    const std::filesystem::path partial = partialPath(file);
    int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // Exactly owner-only whatever the umask, before a byte is written.
    bool written = ::fchmod(fd, 0600) == 0;
    for (std::size_t done = 0; written && done < text.size();) {
        ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0)
            written = false;
        else
            done += static_cast<std::size_t>(count);
    }
    written = written && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(partial.c_str(), file.c_str()) != 0) {
        std::filesystem::remove(partial, error);
        return false;
    }
    return true;
}

// The host of an origin as a URL reader gives it, or nothing when the text
// does not read as a URL with a host.
std::optional<std::string> originHost(std::string_view origin) {
    for (unsigned char c : origin)
        if (c <= ' ' || c == 127) return std::nullopt;
    auto colon = origin.find(':');
    if (colon == 0 || colon == std::string_view::npos || !std::isalpha(static_cast<unsigned char>(origin[0])))
        return std::nullopt;
    for (char c : origin.substr(0, colon))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
    std::string_view rest = origin.substr(colon + 1);
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host;
    std::string_view after;
    if (authority.starts_with('[')) {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        after = authority.substr(close + 1);
    } else {
        auto portColon = authority.find(':');
        host = authority.substr(0, portColon);
        after = portColon == std::string_view::npos ? std::string_view() : authority.substr(portColon);
    }
    if (!after.empty()) {
        if (after.front() != ':') return std::nullopt;
        for (char c : after.substr(1))
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    if (host.empty()) return std::nullopt;
    return std::string(host);
}

std::optional<HTTPResponse> checkOrigin(const HTTPRequest& request) {
    auto origin = request.header("origin");
    if (!origin || origin->empty() || *origin == "null") return std::nullopt;
    // The panel page loaded from a file in Qt WebEngine names its origin
    // "file://" where other browsers say "null": the same page, let in alike.
    if (*origin == "file://") return std::nullopt;
    auto host = originHost(*origin);
    if (!host) return jsonAnswer({{"error", "bad origin"}}, 403);
    if (*host == "127.0.0.1" || *host == "localhost" || *host == "::1" || *host == "[::1]") return std::nullopt;
    return jsonAnswer({{"error", "origin " + excerpt(*origin) + " not allowed"}}, 403);
}

// Only an origin that passed the check (a loopback page, or "null") is
// ever echoed here.
HTTPResponse withCORS(HTTPResponse response, const HTTPRequest& request) {
    auto origin = request.header("origin");
    if (!origin || origin->empty()) return response;
    response.headers["access-control-allow-origin"] = *origin;
    response.headers["access-control-allow-methods"] = "GET, POST, OPTIONS";
    response.headers["access-control-allow-headers"] =
        "authorization, content-type, mcp-protocol-version, mcp-method, mcp-name";
    response.headers["access-control-max-age"] = "600";
    response.headers["vary"] = "origin";
    return response;
}

bool authorized(const HTTPRequest& request, const std::string& token) {
    constexpr std::string_view scheme = "Bearer ";
    if (auto header = request.header("authorization"); header && header->starts_with(scheme))
        if (tokensMatch(std::string_view(*header).substr(scheme.size()), token)) return true;
    auto query = request.query.find("token");
    return query != request.query.end() && tokensMatch(query->second, token);
}

std::string panelName(const HTTPRequest& request) {
    nlohmann::json body;
    try {
        body = parseJson(request.bodyText());
    } catch (const DecodingError&) {
        return "A panel";
    }
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string()) return "A panel";
    // Shown in a question and written to the log: what could forge a log
    // line or turn the question around is left out first.
    const std::string cleaned = cleanedText(body["name"].get<std::string>());
    const std::string name(trimmedWhitespace(cleaned));
    if (name.empty()) return "A panel";
    auto boundaries = graphemeBoundaries(name);
    if (boundaries.size() <= panelNameLimit + 1) return name;
    return name.substr(0, boundaries[panelNameLimit]);
}

HTTPResponse gone() { return HTTPResponse::text("gone", 500); }

} // namespace

std::string ServerAddress::url() const { return "http://127.0.0.1:" + std::to_string(port); }

std::string ServerAddress::mcpURL() const { return url() + "/mcp"; }

std::filesystem::path discoveryFile(const std::filesystem::path& database) {
    return database.parent_path() / "serve.json";
}

struct TarnixServer::State : std::enable_shared_from_this<TarnixServer::State> {
    State(Studio& studio, std::filesystem::path discovery, std::uint16_t port, MainQueue& mainQueue,
          std::shared_ptr<HTTPListener> listener)
        : studio(studio), discovery(std::move(discovery)), port(port), mainQueue(mainQueue),
          listener(listener ? std::move(listener) : std::make_shared<HTTPListener>()) {}

    Studio& studio;
    const std::filesystem::path discovery;
    const std::uint16_t port;
    MainQueue& mainQueue;
    std::shared_ptr<HTTPListener> listener;
    // Touched on the main thread only.
    std::optional<ServerAddress> address;
    std::string token;
    Approve approve;
    std::function<void()> withdraw;
    // The pairing being asked about, if any: each has its own number, so a
    // late answer to one withdrawn cannot settle the next.
    std::optional<std::uint64_t> asking;
    std::uint64_t questions = 0;
    // Refusals for want of a good token: counted, and noted in the log at
    // most once a refusalNotePause, so a caller guessing cannot flood it.
    std::int64_t refusalsUnnoted = 0;
    std::optional<std::chrono::steady_clock::time_point> refusalNoted;

    void noteRefusal(const HTTPRequest& request);

    void respond(const HTTPRequest& request, const HTTPReply& reply);
    void pair(const HTTPRequest& request, const HTTPReply& reply);
};

void TarnixServer::State::respond(const HTTPRequest& request, const HTTPReply& reply) {
    if (auto refused = checkOrigin(request)) return reply(std::move(*refused));
    auto answer = [&request, &reply](HTTPResponse response) { reply(withCORS(std::move(response), request)); };
    if (request.method == "OPTIONS") return answer({204, {}, {}});
    if (request.path == "/health") return answer(jsonAnswer({{"name", "tarnix"}, {"ok", true}}));
    if (request.method == "POST" && request.path == "/pair") return pair(request, reply);
    if (authorized(request, token)) return answer(route(request, studio));
    noteRefusal(request);
    answer(jsonAnswer({{"error", "bad or missing token"}}, 401));
}

// What was sent as a token is never written: a near miss would give most
// of the real one away.
void TarnixServer::State::noteRefusal(const HTTPRequest& request) {
    ++refusalsUnnoted;
    const auto now = std::chrono::steady_clock::now();
    if (refusalNoted && now - *refusalNoted < refusalNotePause) return;
    Logger("server").notice("refused " + countedNoun(refusalsUnnoted, "request", "requests") +
                            " without a good token, the latest " + excerpt(request.method) + " " +
                            excerpt(request.path));
    refusalsUnnoted = 0;
    refusalNoted = now;
}

void TarnixServer::State::pair(const HTTPRequest& request, const HTTPReply& reply) {
    auto answer = [request, reply](HTTPResponse response) { reply(withCORS(std::move(response), request)); };
    if (!approve)
        return answer(jsonAnswer(
            {{"error", "Pairing needs the Tarnix app. Paste the token from Tarnix \u203a Copy Panel Token."}}, 403));
    if (asking) return answer(jsonAnswer({{"error", "Tarnix is already asking about another panel."}}, 409));
    const std::uint64_t question = ++questions;
    asking = question;
    // The user may take a while; other requests go on being served meanwhile.
    std::weak_ptr<State> weak = weak_from_this();
    // A panel that goes away takes its question with it, so the question
    // cannot hold off every later pairing until someone answers it.
    reply.onHangUp([weak, question, queue = &mainQueue] {
        // As with requests: the queue is only known to be there while the
        // server is.
        if (weak.expired()) return;
        queue->post([weak, question] {
            auto server = weak.lock();
            if (!server || server->asking != question) return;
            server->asking.reset();
            if (server->withdraw) server->withdraw();
        });
    });
    const std::string panel = panelName(request);
    Logger("server").notice("asking whether " + panel + " may pair");
    approve(panel, [weak, answer, question](bool allowed) {
        auto server = weak.lock();
        if (!server) return answer(gone());
        if (server->asking != question) return answer(jsonAnswer({{"error", "Not allowed in Tarnix."}}, 403));
        server->asking.reset();
        if (allowed && server->address)
            return answer(jsonAnswer({{"token", server->address->token}, {"url", server->address->url()}}));
        answer(jsonAnswer({{"error", "Not allowed in Tarnix."}}, 403));
    });
}

TarnixServer::TarnixServer(Studio& studio, std::filesystem::path studioFolder, std::uint16_t port, MainQueue& mainQueue,
                           std::shared_ptr<HTTPListener> listener)
    : state_(std::make_shared<State>(studio, studioFolder / "serve.json", port, mainQueue, std::move(listener))) {}

TarnixServer::~TarnixServer() = default;

ServerAddress TarnixServer::start() {
    auto& state = *state_;
    state.token = storedToken(state.discovery).value_or(newToken());
    std::weak_ptr<State> weak = state_;
    MainQueue* mainQueue = &state.mainQueue;
    // Runs on the listener's thread: it only looks whether the server is
    // still there and hands the request to the main thread.
    const std::uint16_t bound =
        state.listener->start(state.port, [weak, mainQueue](HTTPRequest request, HTTPReply reply) {
            if (weak.expired()) return reply(gone());
            mainQueue->post([weak, request = std::move(request), reply = std::move(reply)] {
                auto server = weak.lock();
                if (!server) return reply(gone());
                server->respond(request, reply);
            });
        });
    state.address = ServerAddress{bound, state.token};
    removeStalePartials(state.discovery);
    writeDiscovery(*state.address, state.discovery);
    return *state.address;
}

std::optional<ServerAddress> TarnixServer::resetToken() {
    auto& state = *state_;
    if (!state.address) return std::nullopt;
    state.token = newToken();
    state.address->token = state.token;
    writeDiscovery(*state.address, state.discovery);
    return state.address;
}

void TarnixServer::stop() {
    state_->listener->stop();
    state_->address.reset();
}

std::optional<ServerAddress> TarnixServer::address() const { return state_->address; }

std::filesystem::path TarnixServer::discoveryPath() const { return state_->discovery; }

void TarnixServer::setApprove(Approve approve, std::function<void()> withdraw) {
    state_->approve = std::move(approve);
    state_->withdraw = std::move(withdraw);
}

} // namespace tarnix
