#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/base/id.h"
#include "domain/time/time_range.h"

class QObject;

namespace tarnix {

class StudioLink;
class ViewerHost;
class ViewerState;
struct Alternate;
struct ShotResult;
struct ViewerViews;

// The other takes and angles of the shot on screen: loading them for what
// is shown, the strip under the range bar with their pictures, and
// stepping through them. Keeps the list in the viewer's state; showing the
// one picked and making room for the strip are the viewer's, told through
// the listener.
class ViewerAlternates final {
public:
    class Listener {
    public:
        // Shows the alternate picked, keeping the list.
        virtual void showPicked(const ShotResult& result) = 0;
        // The strip was shown, hidden or filled anew.
        virtual void stripChanged() = 0;

    protected:
        ~Listener() = default;
    };

    ViewerAlternates(StudioLink& studio, QObject& receiver, ViewerState& state, const ViewerViews& views,
                     ViewerHost& host, Listener& listener);
    ViewerAlternates(const ViewerAlternates&) = delete;
    ViewerAlternates& operator=(const ViewerAlternates&) = delete;

    // Loads the alternates of what is now shown: none without a shot.
    void reload(std::optional<ShotID> shot, std::optional<TimeRange> range, std::vector<ShotID> takes);
    void show(std::vector<Alternate> list);
    // The next or previous one, round the list.
    void cycle(int offset);
    void pick(int index);
    // The strip's height: none while it is hidden.
    int height() const { return height_; }

private:
    void fetch(ShotID shot, std::optional<TimeRange> range, std::vector<ShotID> takes);
    void loadPictures();

    StudioLink& studio_;
    QObject& receiver_;
    ViewerState& state_;
    const ViewerViews& views_;
    ViewerHost& host_;
    Listener& listener_;
    int height_ = 0;
    // The picture of the alternate loading now.
    std::shared_ptr<void> pictureLoad_;
    std::uint64_t pictureList_ = 0;
    std::size_t pictureIndex_ = 0;
    std::shared_ptr<std::function<void(std::size_t)>> pictureChain_;
};

} // namespace tarnix
