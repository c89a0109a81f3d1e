/*
 * Runs an HTTP request on a detached thread and hands its outcome to whoever asks. start passes
 * the request to perform, which blocks in libcurl, then settles the result in order: a connection
 * failure, a status other than 200, and only then the transform over the body. finish stores bytes
 * or an error under the lock and wakes the waiters, so the thread and its readers meet only in the
 * fetch. post and picture build requests for start; post returns no fetch at all when the message
 * fails its checks.
 */
#include "panel/fetch.h"

#include <curl/curl.h>

#include <QUrl>
#include <exception>
#include <thread>

#include "panel/tarnix_final_cut_view_controller.h"

namespace tarnix {

namespace {

// When failure is set, status stays 0 and body may hold part of an answer, so failure has to be
// looked at first.
struct Answer {
    std::optional<std::string> failure; // the connection's own description
    long status = 0;
    std::string body;
};

// libcurl calls this for each piece of the body; returning any count but the one it passed would
// abort the transfer.
std::size_t collect(char* bytes, std::size_t size, std::size_t count, void* into) {
    static_cast<std::string*>(into)->append(bytes, size * count);
    return size * count;
}

Answer perform(const Fetch::Request& request) {
    // The static makes the global setup run once even when several fetch threads arrive together,
    // since the language serialises its initialisation.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Answer answer;
    CURL* curl = initialised ? curl_easy_init() : nullptr;
    if (curl == nullptr) {
        answer.failure = "Could not start a request.";
        return answer;
    }
    // Starts zeroed so that an empty buffer after a failure shows libcurl wrote no detail, and the
    // generic text for the code is used.
    char failure[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    // Loopback only: no proxy from the environment, no redirect elsewhere.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Requests run on threads of their own, where libcurl must not use signals for its timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, failure);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps only this pointer, so request.body must stay unchanged until the transfer
        // ends; the explicit size lets the body hold zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    const CURLcode code = curl_easy_perform(curl);
    // A server that keeps quiet reads the same whether the request or its
    // waiter gives up first.
    if (code == CURLE_OPERATION_TIMEDOUT)
        answer.failure = "Tarnix did not answer in time.";
    else if (code != CURLE_OK)
        answer.failure = failure[0] != '\0' ? std::string(failure) : std::string(curl_easy_strerror(code));
    else
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return answer;
}

// An object whose "error" is the string "busy" gives "busy"; with status 503 and no such string
// the result is "Tarnix answered 503".
std::string errorOf(const std::string& body, long status) {
    try {
        const auto answer = nlohmann::json::parse(body);
        if (answer.is_object() && answer.contains("error") && answer["error"].is_string())
            return answer["error"].get<std::string>();
    } catch (const nlohmann::json::exception&) {
        // Not JSON: the status says it.
    }
    return "Tarnix answered " + std::to_string(status);
}

} // namespace

std::shared_ptr<Fetch> Fetch::start(Request request, Transform transform) {
    auto fetch = std::make_shared<Fetch>();
    std::thread([fetch, request = std::move(request), transform = std::move(transform)] {
        const Answer answer = perform(request);
        if (answer.failure) return fetch->finish(std::nullopt, answer.failure);
        // An empty body is an answer too: a bodiless refusal is reported by
        // its status, not taken for silence.
        if (answer.status != 200) return fetch->finish(std::nullopt, errorOf(answer.body, answer.status));
        // The transform may reject the body by throwing; caught here, its text becomes the error,
        // while an exception leaving the thread would end the process.
        try {
            fetch->finish(transform(answer.body), std::nullopt);
        } catch (const std::exception& failure) {
            fetch->finish(std::nullopt, std::string(failure.what()));
        }
    }).detach();
    return fetch;
}

std::shared_ptr<Fetch> Fetch::post(const nlohmann::json& message) {
    if (!message.is_object()) return nullptr;
    const auto text = [&](const char* key) -> const std::string* {
        auto found = message.find(key);
        return found != message.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
    };
    const std::string* url = text("url");
    if (url == nullptr || !isLoopback(*url)) return nullptr;
    const std::string* token = text("token");
    const std::string* body = text("body");
    if (token == nullptr || body == nullptr) return nullptr;
    Request request;
    request.url = *url;
    request.method = "POST";
    request.headers = {{"Authorization", "Bearer " + *token}, {"Content-Type", "application/json"}};
    request.body = *body;
    request.timeout = patience;
    return start(std::move(request), documentFromAnswer);
}

std::shared_ptr<Fetch> Fetch::picture(const std::string& url) {
    Request request;
    request.url = url;
    return start(std::move(request), [](const Bytes& bytes) { return bytes; });
}

// The host is compared whole, without port or IPv6 brackets, so a name that merely begins with
// localhost is refused, as is https.
bool Fetch::isLoopback(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != "http") return false;
    const QString host = parsed.host();
    return host == "localhost" || host == "127.0.0.1" || host == "::1";
}

Fetch::Bytes Fetch::documentFromAnswer(const Bytes& answer) {
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(answer);
    } catch (const nlohmann::json::parse_error& failure) {
        throw TarnixFinalCutViewController::Failure(failure.what());
    }
    if (!parsed.is_object() || !parsed.contains("xml") || !parsed["xml"].is_string())
        throw TarnixFinalCutViewController::Failure("Tarnix answered no document.");
    return parsed["xml"].get<std::string>();
}

std::optional<Fetch::Bytes> Fetch::wait(std::chrono::milliseconds longest) const {
    std::unique_lock lock(lock_);
    // The predicate covers early wakeups and a fetch already finished. None means either that time
    // ran out or that the fetch failed; finished and error tell which.
    if (!done_.wait_for(lock, longest, [this] { return finished_; })) return std::nullopt;
    return data_;
}

bool Fetch::finished() const {
    std::lock_guard lock(lock_);
    return finished_;
}

std::optional<Fetch::Bytes> Fetch::data() const {
    std::lock_guard lock(lock_);
    return data_;
}

std::optional<std::string> Fetch::error() const {
    std::lock_guard lock(lock_);
    return error_;
}

void Fetch::finish(std::optional<Bytes> data, std::optional<std::string> error) {
    {
        // All three fields change under one lock, so a reader that sees finished_ also sees the
        // outcome that belongs to it.
        std::lock_guard lock(lock_);
        finished_ = true;
        data_ = std::move(data);
        error_ = std::move(error);
    }
    done_.notify_all();
}

} // namespace tarnix
