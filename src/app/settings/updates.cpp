/*
 * Decides when to look for a newer version, reads the feed on a thread of its own and tells the
 * user the outcome back on the updater's thread. Updates takes the feed address from the bundled
 * JSON, makes one updater, sets its options and starts it. From there scheduleNext() arms a timer,
 * check() starts the read, and finished() records the time, arms the next timer and shows any
 * alert. The reading thread works on copies and posts its result through context_, so the flags
 * checking_ and userWaiting_ need no lock.
 */
#include "app/settings/updates.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "app/kit/library_readings.h"
#include "app/kit/user_defaults.h"
#include "domain/base/json.h"
#include "domain/base/log.h"
#include "media/embed/resource_bundle.h"
#include "media/report_poster.h"

namespace tarnix {

namespace {

constexpr char lastCheckKey[] = "UpdatesLastCheck";
// A feed is a few lines; anything longer is not one.
constexpr std::size_t feedLimit = 64 * 1024;

const Logger& updatesLog() {
    static const Logger log("updates", "com.tarnix.Tarnix");
    return log;
}

// Lets the unique_ptr in readFeed() free the handle on every way out, the throws included.
struct Handle {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// What both libcurl callbacks reach through their void pointer. `stop` points at readFeed's own
// parameter, so a Reading must not outlive that call.
struct Reading {
    std::string body;
    const std::stop_token* stop;
};

// Called by libcurl for each chunk of the body. Taking less than was offered makes libcurl fail
// the transfer, so an overlong feed is refused, not cut short: with 60000 bytes held, a chunk of
// 16000 would make 76000, over 65536.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    auto& reading = *static_cast<Reading*>(out);
    if (reading.body.size() + size * count > feedLimit) return 0;
    reading.body.append(data, size * count);
    return size * count;
}

// libcurl asks this during the transfer, and a non-zero answer aborts it. That is how a stop
// request ends a read still waiting on the network.
int stopRequested(void* reading, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Reading*>(reading)->stop->stop_requested() ? 1 : 0;
}

// The feed's text; throws PostError's kin with the reason when there is
// none.
std::string readFeed(const std::string& url, const std::string& userAgent, std::stop_token stop) {
    if (!reportAddressTaken(url)) throw PostError("The update feed must be an https address.");
    // A static is initialised once even when threads arrive together, so the global set-up comes
    // before the first handle and is not repeated.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
    const std::unique_ptr<CURL, Handle> curl(curl_easy_init());
    if (!curl) throw PostError("The update feed couldn't be read.");
    Reading reading{{}, &stop};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https,http");
    // A redirect comes back as a plain answer, say 301, and fails the status test below. Following
    // it would read from an address that reportAddressTaken() never saw.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 30000L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reading);
    // The progress function is called only with NOPROGRESS off; without this line a stop would
    // have to wait for the transfer to end or time out.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, stopRequested);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &reading);
    const CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK)
        throw PostError("The update feed couldn't be read: " + std::string(curl_easy_strerror(result)) + ".");
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // libcurl counts a finished exchange as a success whatever the server said, so a 404 gets this
    // far and is turned away here.
    if (status < 200 || status > 299) throw PostError("The update feed answered " + std::to_string(status) + ".");
    return reading.body;
}

// Each run of digits is one number and everything else separates: "2.10" gives {2, 10}, "2.1 (45)"
// gives {2, 1, 45}, and text without digits gives an empty list.
std::vector<int> versionNumbers(const QString& version) {
    std::vector<int> numbers;
    for (const QString& part : version.split(QRegularExpression("[^0-9]+"), Qt::SkipEmptyParts))
        numbers.push_back(part.toInt());
    return numbers;
}

} // namespace

FeedUpdater::FeedUpdater(std::string feed, Hooks hooks) : feed_(std::move(feed)), hooks_(std::move(hooks)) {
    if (!hooks_.openURL) hooks_.openURL = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
}

// reading_ is the last member and so goes first: the jthread asks for a stop and joins while
// context_ still exists. A result already queued is dropped with context_, so finished() never
// runs on a freed updater. The order of the members matters.
FeedUpdater::~FeedUpdater() = default;

void FeedUpdater::start() { scheduleNext(); }

bool FeedUpdater::isNewer(const QString& offered, const QString& running) {
    const std::vector<int> later = versionNumbers(offered);
    const std::vector<int> now = versionNumbers(running);
    if (later.empty()) return false;
    // Compared number by number, so {2, 9} comes before {2, 10}, where text would say otherwise. A
    // list that merely goes on is later: 2.1.1 after 2.1.
    return std::lexicographical_compare(now.begin(), now.end(), later.begin(), later.end());
}

void FeedUpdater::scheduleNext() {
    timer_.reset();
    if (!automaticallyChecksForUpdates || updateCheckInterval.count() <= 0) return;
    const qint64 last = userDefaults()->value(lastCheckKey, 0).toLongLong();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // With an interval of 86400 and a last check 80000 seconds ago, the wait is 6400. No check on
    // record, or one long past, gives 0 and a check at once; a last check in the future, after the
    // clock was set back, waits one interval at most.
    const qint64 wait = std::clamp<qint64>(last + updateCheckInterval.count() - now, 0, updateCheckInterval.count());
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, &context_, [this] { checkForUpdatesInBackground(); });
    timer->start(std::chrono::seconds(wait));
    timer_.reset(timer);
}

void FeedUpdater::check(bool userInitiated) {
    // The user asking during a background check hears that check's outcome.
    userWaiting_ = userWaiting_ || userInitiated;
    if (checking_) return;
    checking_ = true;
    // The thread gets copies of the address and agent. Assigning over an earlier jthread joins it
    // first, which is brief: checking_ is cleared by finished(), and that was the earlier thread's
    // last act to post.
    reading_ = std::jthread([this, feed = feed_, agent = userAgent](std::stop_token stop) {
        std::optional<std::string> body;
        QString failure;
        try {
            body = readFeed(feed, agent, stop);
        } catch (const std::exception& error) {
            failure = QString::fromStdString(error.what());
        }
        if (stop.stop_requested()) return;
        // Queued, so finished() runs on the thread context_ lives on, never on this one.
        QMetaObject::invokeMethod(
            &context_, [this, body, failure] { finished(body, failure); }, Qt::QueuedConnection);
    });
}

void FeedUpdater::finished(const std::optional<std::string>& feed, const QString& failure) {
    // The flags are cleared and the next check is armed before any alert, because an alert holds
    // this call until it is answered. A failed check is recorded too, so the next automatic one
    // waits the full interval.
    const bool userInitiated = userWaiting_;
    checking_ = false;
    userWaiting_ = false;
    userDefaults()->setValue(lastCheckKey, QDateTime::currentSecsSinceEpoch());
    scheduleNext();
    QString version;
    QString page;
    QString problem = failure;
    if (feed) {
        const nlohmann::json parsed = emptyOnFailure([&] { return parseJson(*feed); });
        // A missing key yields a null value, which is no string, so version and page stay empty
        // and the feed is reported as unreadable below.
        if (parsed.is_object() && parsed.value("version", nlohmann::json()).is_string() &&
            parsed.value("page", nlohmann::json()).is_string()) {
            version = QString::fromStdString(parsed["version"].get<std::string>());
            page = QString::fromStdString(parsed["page"].get<std::string>());
        }
        // Only a web page is opened: nothing in the feed may name a file or
        // a program.
        if (version.isEmpty() || !reportAddressTaken(page.toStdString())) problem = "The update feed doesn't read.";
    }
    const QString running = QCoreApplication::applicationVersion();
    if (!problem.isEmpty()) {
        updatesLog().notice("update check: " + problem.toStdString());
        if (userInitiated) hooks_.alert({"Tarnix Couldn't Check for Updates", problem, {}});
        return;
    }
    if (isNewer(version, running)) {
        const QString informative =
            "Tarnix " + version + " is available" + (running.isEmpty() ? QString(".") : ". You have " + running + ".");
        // The answer is the button's place in the list, so "Open Page" must stay first for 0 to
        // mean it.
        if (hooks_.alert({"A New Version of Tarnix Is Available", informative, {"Open Page", "Later"}}) == 0)
            hooks_.openURL(page);
        return;
    }
    if (userInitiated) hooks_.alert({"You're Up to Date", "Tarnix " + version + " is the newest version.", {}});
}

Updates::Updates(MakeUpdater make) : make_(std::move(make)) {
    if (!make_)
        make_ = [](const std::string& feed) -> std::unique_ptr<Updater> {
            return std::make_unique<FeedUpdater>(feed, FeedUpdater::Hooks{});
        };
}

std::optional<std::string> Updates::feedAddress() { return feedAddress(resourceBundle() / "Updates.json"); }

std::optional<std::string> Updates::feedAddress(const std::filesystem::path& infoList) {
    std::ifstream file(infoList);
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    nlohmann::json list;
    try {
        list = parseJson(text.str());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!list.is_object()) return std::nullopt;
    // Every way this can fail gives nullopt, and start() then makes no updater. The key only
    // decides whether there is a feed; it is not used further here.
    const nlohmann::json key = list.value("UpdatePublicKey", nlohmann::json());
    if (!key.is_string() || key.get<std::string>().empty() || key.get<std::string>() == placeholderKey)
        return std::nullopt;
    const nlohmann::json feed = list.value("UpdateFeedURL", nlohmann::json());
    if (!feed.is_string()) return std::nullopt;
    return feed.get<std::string>();
}

// Does nothing once there is a controller. The options are set before start(), since the feed
// updater reads the automatic flag and the interval there to arm its first timer.
void Updates::start() {
    if (controller) return;
    const std::optional<std::string> feed = feedAddress();
    if (!feed) return;
    std::unique_ptr<Updater> made = make_(*feed);
    made->userAgent = "Tarnix";
    made->sendsSystemProfile = false;
    made->automaticallyDownloadsUpdates = false;
    made->automaticallyChecksForUpdates = true;
    made->updateCheckInterval = std::chrono::seconds(86400);
    controller = std::move(made);
    controller->start();
}

void Updates::checkForUpdates() {
    if (!controller) return;
    // A check under way is joined at once, so the user hears its outcome.
    if (controller->sessionInProgress()) {
        controller->checkForUpdates();
        return;
    }
    if (controller->canCheckForUpdates()) controller->checkForUpdates();
}

} // namespace tarnix
