#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "panel/platform/media_time.h"

class QWidget;

// What the editor offers the extensions it hosts: its host object, its
// timeline with the playhead and the active sequence, the objects of its
// document model and the timeline's notifications. The editor implements
// these; the panel only reads them.
namespace tarnix::WorkflowExtension {

// The kinds of object in the editor's document model.
enum class ObjectType { library = 1, event = 2, project = 3, sequence = 4, clip = 5 };

// What a key-value read of an object answers: a text, a URL (absolute
// string) or nothing.
struct URLValue {
    std::string absoluteString;
};
using Value = std::variant<std::monostate, std::string, URLValue>;

class Object {
public:
    virtual ~Object() = default;
    virtual ObjectType objectType() const = 0;
    // The object that holds this one; none at the top.
    virtual std::shared_ptr<const Object> container() const = 0;
    virtual Value valueForKey(const std::string& key) const = 0;
};

class Sequence : public Object {
public:
    virtual std::string name() const = 0;
    virtual MediaTime startTime() const = 0;
    virtual MediaTime duration() const = 0;
    virtual MediaTime frameDuration() const = 0;
};

// The timeline's three notifications; the editor may send them on any
// thread.
class TimelineObserver {
public:
    virtual ~TimelineObserver() = default;
    virtual void activeSequenceChanged() {}
    virtual void playheadTimeChanged() {}
    virtual void sequenceTimeRangeChanged() {}
};

class Timeline {
public:
    virtual ~Timeline() = default;
    virtual MediaTime playheadTime() const = 0;
    virtual std::shared_ptr<const Sequence> activeSequence() const = 0;
    // The editor keeps the observer for as long as it notifies.
    virtual void addTimelineObserver(std::shared_ptr<TimelineObserver> observer) = 0;
};

class Host {
public:
    virtual ~Host() = default;
    virtual std::string name() const = 0;
    virtual std::string versionString() const = 0;
    virtual std::string bundleIdentifier() const = 0;
    // None while the editor shows no timeline.
    virtual std::shared_ptr<Timeline> timeline() const = 0;
};

// How an extension reaches its host: none when the host object is missing.
using HostAccessor = std::function<std::shared_ptr<Host>()>;

// The one object the editor makes from an extension's principal class.
class ViewController {
public:
    virtual ~ViewController() = default;
    // Made on the first call (loadView), then the same widget; the editor
    // places it in its window and so owns it.
    virtual QWidget* view() = 0;
};

// What an extension's plug-in offers the editor: an instance of its
// principal class, named in the plug-in's metadata under "principalClass".
class Plugin {
public:
    virtual ~Plugin() = default;
    // None when the plug-in has no class of that name.
    virtual std::unique_ptr<ViewController> make(const std::string& principalClass, HostAccessor host) = 0;
};

} // namespace tarnix::WorkflowExtension

#define TarnixWorkflowExtensionPlugin_iid "com.tarnix.WorkflowExtension.Plugin/1"
