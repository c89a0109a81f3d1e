#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/kit/alert.h"

namespace tarnix {

// What checks for a newer Tarnix: set up by Updates, then started. A check
// reads the update feed and, when it names a newer version, offers to open
// that version's page; it downloads and installs nothing.
class Updater {
public:
    virtual ~Updater() = default;

    std::string userAgent;
    bool sendsSystemProfile = false;
    bool automaticallyDownloadsUpdates = false;
    bool automaticallyChecksForUpdates = false;
    std::chrono::seconds updateCheckInterval{0};

    virtual void start() = 0;
    // Whether a check may start now.
    virtual bool canCheckForUpdates() const = 0;
    // Whether a check is under way.
    virtual bool sessionInProgress() const = 0;
    // A check the user asked for: it tells the user what it found.
    virtual void checkForUpdates() = 0;
    // A check that speaks only when there is a newer version.
    virtual void checkForUpdatesInBackground() = 0;
};

// The updater of this build: the feed is JSON, {"version": "2.1", "page":
// "https://…"}, read with libcurl from an https address (or plain http on
// 127.0.0.1) without redirects; a newer version than the running one is
// offered in an alert whose first button opens its page. Automatic checks
// run once the interval has passed since the last check, counted across
// launches ("UpdatesLastCheck" in the user defaults).
class FeedUpdater final : public Updater {
public:
    struct Hooks {
        AlertHook alert = runModalAlert;
        std::function<void(const QString& url)> openURL;
    };

    FeedUpdater(std::string feed, Hooks hooks);
    FeedUpdater(const FeedUpdater&) = delete;
    FeedUpdater& operator=(const FeedUpdater&) = delete;
    ~FeedUpdater() override;

    void start() override;
    bool canCheckForUpdates() const override { return !checking_; }
    bool sessionInProgress() const override { return checking_; }
    void checkForUpdates() override { check(true); }
    void checkForUpdatesInBackground() override { check(false); }

    // Whether `offered` is a later version than `running` ("2.10" after
    // "2.9"; a running version that does not read is older than any).
    static bool isNewer(const QString& offered, const QString& running);

private:
    void check(bool userInitiated);
    void scheduleNext();
    void finished(const std::optional<std::string>& feed, const QString& failure);

    std::string feed_;
    Hooks hooks_;
    bool checking_ = false;
    bool userWaiting_ = false;
    QObject context_;
    std::unique_ptr<QObject> timer_;
    std::jthread reading_;
};

// The application's one keeper of the updater: made once, started at
// launch, asked by "Check for Updates…". Without a public key and a feed in
// the resources' "Updates.json" no updater is made and checks never run.
class Updates {
public:
    // The updater for a feed address; the feed updater by default.
    using MakeUpdater = std::function<std::unique_ptr<Updater>(const std::string& feed)>;

    explicit Updates(MakeUpdater make = {});

    // What a key that was never filled in holds.
    static constexpr char placeholderKey[] = "UPDATE_PUBLIC_KEY";

    // None until started with a feed; kept for the run.
    std::unique_ptr<Updater> controller;

    // The feed address of the resources' information list, or none when
    // its public key is missing, empty or the placeholder, or it names no
    // feed.
    static std::optional<std::string> feedAddress();
    static std::optional<std::string> feedAddress(const std::filesystem::path& infoList);

    void start();
    // "Check for Updates…".
    void checkForUpdates();

private:
    MakeUpdater make_;
};

} // namespace tarnix
