#include "serve/tarnix_server.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "core/studio/work_pool.h"
#include "domain/base/json.h"
#include "domain/base/log.h"
#include "domain/base/plain_file.h"
#include "domain/base/text.h"
#include "serve/internal/server_routes.h"
#include "serve/json_rpc.h"
#include "serve/mcp_tools.h"

namespace tarnix {

namespace {

constexpr std::size_t panelNameLimit = 60;
constexpr std::chrono::seconds refusalNotePause{10};
// Threads reading request bodies: two let a small request pass one large.
constexpr std::int64_t bodyReaders = 2;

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

// Far more than the discovery file ever holds.
constexpr std::size_t discoveryByteLimit = 4'096;

// The text of the discovery file, or nothing when there is none or it may
// not be read: then the log says why. Anything else in its place (a link, a
// pipe, a device, a folder, another user's file or one others may change, a
// large one) could hang the launch, eat memory or hand the server a token
// someone chose; and a token others could read is no longer a secret.
std::optional<std::string> discoveryText(const std::filesystem::path& file) {
    PlainFileText read = readPlainFile(file, discoveryByteLimit, /*ownOnly=*/true);
    if (!read.refusal.empty())
        Logger("server").notice("serve.json " + read.refusal + ": its token is not used, a new one is made");
    return std::move(read.text);
}

std::optional<std::string> storedToken(const std::filesystem::path& file) {
    const auto text = discoveryText(file);
    if (!text) return std::nullopt;
    nlohmann::json object;
    try {
        object = parseJson(*text);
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
// readable by others; the move replaces a link in its place, never what the
// link names. Answers why it could not be written, or nothing.
std::optional<std::string> writeDiscoveryText(const std::string& text, const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return "its folder cannot be made (" + error.message() + ")";
    const std::filesystem::path partial = partialPath(file);
    int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::string(std::strerror(errno));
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
    const int failure = !written ? errno : ::rename(partial.c_str(), file.c_str()) != 0 ? errno : 0;
    if (failure == 0) return std::nullopt;
    std::filesystem::remove(partial, error);
    return std::string(std::strerror(failure));
}

std::optional<std::string> writeDiscovery(const ServerAddress& address, const std::filesystem::path& file) {
    return writeDiscoveryText(
        JSONRPC::serializeText(
            {{"port", address.port}, {"token", address.token}, {"url", address.url()}, {"mcp", address.mcpURL()}}),
        file);
}

// The port a discovery file names, or nothing.
std::optional<std::uint16_t> storedPort(const std::filesystem::path& file) {
    const auto text = discoveryText(file);
    if (!text) return std::nullopt;
    try {
        const nlohmann::json object = parseJson(*text);
        const auto port = object.is_object() ? object.find("port") : object.end();
        if (port == object.end() || !port->is_number_unsigned()) return std::nullopt;
        const auto value = port->get<std::uint64_t>();
        if (value == 0 || value > 65'535) return std::nullopt;
        return static_cast<std::uint16_t>(value);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// Long enough for a loaded machine's loopback, short enough for a launch.
constexpr std::chrono::milliseconds peerPatience{1'500};

// Whether a server of ours listens on the port and takes the token: asked
// for a path it has no route for, it refuses with its own 404 "no route
// for", on its listener's thread however busy its studio is; a wrong token
// gets 401, and anything else is not ours.
bool takesToken(std::uint16_t port, const std::string& token) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Both bound connect, send and every read on Linux.
    const timeval limit{peerPatience.count() / 1'000, (peerPatience.count() % 1'000) * 1'000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET /serve.json-check HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                    "\r\nAuthorization: Bearer " + token +
                                    "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            const auto deadline = std::chrono::steady_clock::now() + peerPatience;
            std::array<char, 1'024> chunk{};
            while (answer.size() < 8'192 && std::chrono::steady_clock::now() < deadline) {
                const ssize_t count = ::recv(fd, chunk.data(), chunk.size(), 0);
                if (count < 0 && errno == EINTR) continue;
                if (count <= 0) break;
                answer.append(chunk.data(), static_cast<std::size_t>(count));
            }
        }
    }
    ::close(fd);
    return answer.starts_with("HTTP/1.1 404 ") && answer.find("{\"error\":\"no route for GET ") != std::string::npos;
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

HTTPResponse health() { return jsonAnswer({{"name", "tarnix"}, {"ok", true}}); }

HTTPResponse tooLarge() { return HTTPResponse::text("request too large", 413); }

bool isPairing(const HTTPRequest& request) { return request.method == "POST" && request.path == "/pair"; }

// The token in force, and the refusals of requests without it: what the
// listener's thread asks of the server, shared with it so that it never
// holds the server itself.
class Admission {
public:
    std::string token() const {
        std::lock_guard lock(mutex_);
        return token_;
    }
    void setToken(std::string token) {
        std::lock_guard lock(mutex_);
        token_ = std::move(token);
    }

    // Counted, and noted in the log at most once a refusalNotePause, so a
    // caller guessing cannot flood it. What was sent as a token is never
    // written: a near miss would give most of the real one away.
    void noteRefusal(const HTTPRequest& request) {
        std::lock_guard lock(mutex_);
        ++refusalsUnnoted_;
        const auto now = std::chrono::steady_clock::now();
        if (refusalNoted_ && now - *refusalNoted_ < refusalNotePause) return;
        Logger("server").notice("refused " + countedNoun(refusalsUnnoted_, "request", "requests") +
                                " without a good token, the latest " + excerpt(request.method) + " " +
                                excerpt(request.path));
        refusalsUnnoted_ = 0;
        refusalNoted_ = now;
    }

private:
    mutable std::mutex mutex_;
    std::string token_;
    std::int64_t refusalsUnnoted_ = 0;
    std::optional<std::chrono::steady_clock::time_point> refusalNoted_;
};

// The pipeline up to the routes, from a request's head alone, before its
// body is read: what it refuses costs the main thread nothing, however
// large the body. Nothing passes on to the main thread.
std::optional<HTTPResponse> screen(const HTTPRequest& head, std::size_t bodyLength, Admission& admission) {
    if (auto refused = checkOrigin(head)) return refused;
    if (head.method == "OPTIONS") return withCORS({204, {}, {}}, head);
    if (head.path == "/health") return std::nullopt;
    if (isPairing(head)) return bodyLength > smallBodyLimit ? std::optional(withCORS(tooLarge(), head)) : std::nullopt;
    if (!authorized(head, admission.token())) {
        admission.noteRefusal(head);
        return withCORS(jsonAnswer({{"error", "bad or missing token"}}, 401), head);
    }
    const auto found = route(head.method, head.path);
    if (!found) return withCORS(noRoute(head), head);
    if (bodyLength > found->bodyLimit) return withCORS(tooLarge(), head);
    return std::nullopt;
}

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
    const std::shared_ptr<Admission> admission = std::make_shared<Admission>();
    // Touched on the main thread only.
    std::optional<ServerAddress> address;
    Approve approve;
    std::function<void()> withdraw;
    // The pairing being asked about, if any: each has its own number, so a
    // late answer to one withdrawn cannot settle the next.
    std::optional<std::uint64_t> asking;
    std::uint64_t questions = 0;

    void pair(const HTTPRequest& request, const std::string& panel, const HTTPReply& reply);
    // Writes the discovery file for the address in force, or says in the
    // log why it could not.
    void publish() const;
    // Not serving here: a discovery file naming a port where no server
    // takes its token (a copy on another studio, a program not ours, or
    // nothing) would send panels and assistants there. Its address goes and
    // its token stays, for when this studio is served again; a copy serving
    // this same studio takes the token, and its file stays as it is.
    void withdrawStale() const;
};

namespace {

// The main thread's part of a request that passed the screen.
using MainStep = std::function<void(TarnixServer::State&, const HTTPReply&)>;

// Reads the body of a request that passed the screen, the slow part for a
// large one, so that it runs off the main thread; the request kept for the
// main thread's part goes without its body.
MainStep prepare(HTTPRequest request) {
    if (request.path == "/health")
        return [request](TarnixServer::State&, const HTTPReply& reply) { reply(withCORS(health(), request)); };
    if (isPairing(request)) {
        std::string panel = panelName(request);
        request.body.clear();
        return [request = std::move(request), panel = std::move(panel)](
                   TarnixServer::State& server, const HTTPReply& reply) { server.pair(request, panel, reply); };
    }
    const auto found = route(request.method, request.path);
    RouteAnswer answer = found ? found->prepare(request)
                               : [refusal = noRoute(request)](Studio&, const Respond& respond) { respond(refusal); };
    request.body.clear();
    return [request = std::move(request), answer = std::move(answer),
            reads = found && found->reads](TarnixServer::State& server, const HTTPReply& reply) {
        const Respond respond = [request, reply](HTTPResponse response) {
            reply(withCORS(std::move(response), request));
        };
        if (reads && server.mainQueue.closing())
            return respond(jsonAnswer({{"error", MCPTools::quitting().what()}}, 503));
        answer(server.studio, respond);
    };
}

} // namespace

void TarnixServer::State::pair(const HTTPRequest& request, const std::string& panel, const HTTPReply& reply) {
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

void TarnixServer::State::withdrawStale() const {
    const std::optional<std::string> token = storedToken(discovery);
    // A file without a token of ours sends no panel anywhere.
    if (!token) return;
    if (const std::optional<std::uint16_t> port = storedPort(discovery); port && takesToken(*port, *token)) return;
    Logger("server").notice("serve.json named a port where this studio is not served: only its token is kept");
    if (auto failure = writeDiscoveryText(JSONRPC::serializeText({{"token", *token}}), discovery))
        Logger("server").error("serve.json could not be written, so panels may look for this studio elsewhere: " +
                               *failure);
}

void TarnixServer::State::publish() const {
    if (auto failure = writeDiscovery(*address, discovery))
        Logger("server").error("serve.json could not be written, so panels cannot find this studio: " + *failure);
}

TarnixServer::TarnixServer(Studio& studio, std::filesystem::path studioFolder, std::uint16_t port, MainQueue& mainQueue,
                           std::shared_ptr<HTTPListener> listener)
    : state_(std::make_shared<State>(studio, studioFolder / "serve.json", port, mainQueue, std::move(listener))) {}

TarnixServer::~TarnixServer() = default;

ServerAddress TarnixServer::start() {
    auto& state = *state_;
    state.admission->setToken(storedToken(state.discovery).value_or(newToken()));
    std::weak_ptr<State> weak = state_;
    MainQueue* mainQueue = &state.mainQueue;
    // Bodies are read here, off both the main thread and the listener's.
    auto readers = std::make_shared<WorkPool>(bodyReaders, 0);
    // Both run on the listener's thread and never hold the server: the
    // listener may outlive it, and must not be the one to free it.
    auto screening = [weak, admission = state.admission](const HTTPRequest& head,
                                                         std::size_t bodyLength) -> std::optional<HTTPResponse> {
        if (weak.expired()) return gone();
        return screen(head, bodyLength, *admission);
    };
    auto handling = [weak, mainQueue, readers](HTTPRequest request, HTTPReply reply) {
        if (weak.expired()) return reply(gone());
        const bool bodyless = request.body.empty();
        auto step = [weak, mainQueue, readers = std::weak_ptr(readers), request = std::move(request),
                     reply = std::move(reply)](std::stop_token) mutable {
            auto main = std::make_shared<MainStep>(prepare(std::move(request)));
            // As below: the queue is only known to be there while the server is.
            if (weak.expired()) return reply(gone());
            mainQueue->post([weak, readers, main = std::move(main), reply = std::move(reply)]() mutable {
                auto server = weak.lock();
                if (!server) return reply(gone());
                (*main)(*server, reply);
                // What a large body was read into takes about as long to
                // free as to read, so it goes back to be freed there too.
                if (auto pool = readers.lock()) pool->start([freed = std::move(main)](std::stop_token) {});
            });
        };
        if (bodyless) return step({});
        readers->start(std::move(step));
    };
    std::uint16_t bound = 0;
    try {
        bound = state.listener->start(state.port, std::move(handling), std::move(screening));
    } catch (...) {
        state.withdrawStale();
        throw;
    }
    state.address = ServerAddress{bound, state.admission->token()};
    removeStalePartials(state.discovery);
    state.publish();
    return *state.address;
}

std::optional<ServerAddress> TarnixServer::resetToken() {
    auto& state = *state_;
    if (!state.address) return std::nullopt;
    state.address->token = newToken();
    state.admission->setToken(state.address->token);
    state.publish();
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
