#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "media/report_poster.h"

namespace tarnix::testing {

// The report service as the studio sees it: answers every post with the
// answer set last and keeps what was posted. While held, a post waits for
// the release, its time-out or a stop, and only a released one is answered.
class FakeReportPoster final : public ReportPoster {
public:
    struct Post {
        std::string url;
        std::string json;
        std::string userAgent;
    };

    PostAnswer post(const std::string& url, const std::string& json, const std::string& userAgent,
                    std::chrono::milliseconds timeout, std::stop_token stop) const override {
        std::unique_lock lock(mutex_);
        posts_.push_back({url, json, userAgent});
        ++waiting_;
        const bool released = wake_.wait_for(lock, stop, timeout, [this] { return !held_; });
        --waiting_;
        if (stop.stop_requested()) ++stopped_;
        if (!released) throw PostError("no answer");
        return answer_;
    }

    void answer(PostAnswer answer) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        wake_.notify_all();
    }

    // What was posted to URLs ending in `path`, in the order posted.
    std::vector<Post> to(std::string_view path) const {
        std::lock_guard lock(mutex_);
        std::vector<Post> found;
        for (const Post& post : posts_)
            if (post.url.ends_with(path)) found.push_back(post);
        return found;
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return posts_.size();
    }
    // Posts waiting for the release now.
    int waiting() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    // Posts that ended with a stop.
    int stopped() const {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable_any wake_;
    PostAnswer answer_{204, ""};
    bool held_ = false;
    mutable std::vector<Post> posts_;
    mutable int waiting_ = 0;
    mutable int stopped_ = 0;
};

} // namespace tarnix::testing
