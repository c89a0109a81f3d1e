/*
 * Carries work to the studio thread and the studio's callbacks back to the GUI thread, each as a
 * closure posted to the other's queue. Closures hold weak references and check them when they run,
 * so work for a studio or listeners already gone is dropped.
 */
#include "app/studio_link.h"

#include "core/studio/user_message.h"
#include "domain/base/log.h"

namespace tarnix {

namespace {

// A callback of the studio, raised on the studio thread, heard on the GUI
// thread by whoever listens then.
template <class... Args>
std::function<void(Args...)> toWindows(MainQueue& gui, std::weak_ptr<StudioEvents> events,
                                       StudioEvent<std::decay_t<Args>...> StudioEvents::*event) {
    // The arguments are captured by value, because a reference such as the PrepSummary may be dead
    // by the time the GUI thread runs the closure. The queue is held by reference and must outlive
    // the callbacks.
    return [&gui, events = std::move(events), event](Args... args) {
        gui.post([events, event, args...] {
            if (auto alive = events.lock()) ((*alive).*event)(args...);
        });
    };
}

} // namespace

StudioLink::StudioLink(Studio& studio, MainQueue& studioQueue, MainQueue& guiQueue)
    : studio_(studio), studioAlive_(studio.lifetime()), studioQueue_(studioQueue), guiQueue_(guiQueue) {
    // The callbacks are set on the studio thread, where they are raised. The constructor returns
    // before that has happened, so an event raised earlier isn't heard here.
    toStudio([gui = &guiQueue_, events = std::weak_ptr<StudioEvents>(events_)](Studio& studio) {
        studio.onIndexChanged = toWindows<>(*gui, events, &StudioEvents::indexChanged);
        studio.onStacksChanged = toWindows<>(*gui, events, &StudioEvents::stacksChanged);
        studio.onAnnotationsChanged = toWindows<ShotID>(*gui, events, &StudioEvents::annotationsChanged);
        studio.onSavedSearchesChanged = toWindows<>(*gui, events, &StudioEvents::savedSearchesChanged);
        studio.onPrepReady = toWindows<const PrepSummary&>(*gui, events, &StudioEvents::prepReady);
        studio.onTelemetryNoticeDue = toWindows<>(*gui, events, &StudioEvents::telemetryNoticeDue);
    });
}

// The studio keeps its callbacks; with events_ gone, what they post does nothing.
StudioLink::~StudioLink() = default;

void StudioLink::toStudio(std::function<void(Studio&)> work) {
    studioQueue_.post([studio = &studio_, alive = studioAlive_, work = std::move(work)]() mutable {
        // Checked on the studio thread just before the work, not when it is posted.
        if (alive.lock()) work(*studio);
    });
}

QString StudioLink::userSentence(std::exception_ptr error) { return QString::fromStdString(userMessage(error)); }

void StudioLink::report(const Failed& failed, const QString& sentence) {
    if (failed)
        failed(sentence);
    else
        Logger("windows").error(sentence.toStdString());
}

} // namespace tarnix
