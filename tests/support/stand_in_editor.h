#pragma once

#include <QMainWindow>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "panel/platform/workflow_extension.h"

class QDockWidget;
class QLabel;

namespace tarnix::testing {

// The editor the panel lives in, where the real one cannot run: a window
// showing a project (a sequence in an event in a library) with its
// playhead, the host object and timeline the panel reads, timeline notices
// sent from any thread, and the editor's bus name answering Open and
// Libraries with the delays and errors a test sets. It loads the panel's
// plug-in as the editor does and docks its view. Its menus hold the items
// the insert helper presses (Ctrl+2 shows the timeline, Ctrl+V pastes the
// clipboard's document into it, Alt+V connects it, Ctrl+Alt+V pastes
// effects), and its timeline takes documents dropped on it. A paste or a
// drop puts the document's clip at the playhead and moves the playhead to
// the clip's end.
class StandInEditor : public QMainWindow {
public:
    struct Library {
        std::string url; // absolute string, a folder URL
        std::optional<std::string> name;
    };
    struct Project {
        std::string name = "Harbour Cut";
        MediaTime start = MediaTime::make(3600 * 25, 25);
        MediaTime duration = MediaTime::make(90 * 25, 25);
        MediaTime frame = MediaTime::make(1, 25);
        std::string event = "Day 1";
        std::optional<Library> library = Library{"file:///tmp/Stand-in.fcpbundle/", "Stand-in"};
    };
    // How the editor answers an Open.
    struct OpenAnswer {
        std::chrono::milliseconds delay{0};
        // An error name and its text in place of a reply.
        std::optional<std::pair<std::string, std::string>> error;
    };

    StandInEditor();
    ~StandInEditor() override;

    // What the panel reads; change them between reads.
    std::string bundleIdentifier = "com.apple.FinalCut";
    bool hostMissing = false;
    bool hasTimeline = true;
    std::optional<Project> project = Project{};
    void setPlayhead(MediaTime time);
    MediaTime playhead() const;

    WorkflowExtension::HostAccessor hostAccessor();

    // The timeline's notices, on the calling thread, as the editor sends
    // them.
    void notifyPlayhead();
    void notifySequence();
    void notifyRange();
    std::size_t observers() const;

    // Takes the bus name (the bundle identifier) on a connection of its
    // own, so its answers travel the bus as another process's would.
    bool serve();
    void stopServing();
    OpenAnswer openAnswer;
    std::vector<std::string> libraryPaths;
    // What reached the editor: each Open's URLs, each Libraries call.
    std::vector<std::vector<std::string>> opened() const;
    int librariesAsked() const;

    // Loads the plug-in at the path, makes its principal class and docks
    // its view; false with the reason in `failure` when it cannot.
    bool showPanel(const std::filesystem::path& plugin);
    WorkflowExtension::ViewController* panel() const { return panel_.get(); }
    QWidget* panelView() const;
    // The editor lets the panel go, as when the user closes it; the view
    // stays until the window goes.
    void releasePanel();
    std::string failure;

    // The clips the timeline holds, in the order they came.
    struct Clip {
        std::string name;
        bool connected = false;
        double seconds = 0;
    };
    std::vector<Clip> clips() const;
    // The menu items pressed, by their chords ("Ctrl+2"), in order.
    std::vector<std::string> pressed() const;
    // Leaves only the menu items of these chords.
    void keepMenuItems(const std::vector<std::string>& chords);
    // Menus as big as a real editor's: `menus` menus of `items` items each,
    // the timeline item first and the paste item last of all.
    void fillMenus(int menus, int items);
    // The timeline, where documents are dropped.
    QWidget* timelineView() const;
    // The documents dropped on the timeline, as they arrived.
    std::vector<std::string> dropped() const;
    // Takes a document as a paste or a drop does; false when it holds no
    // clip or no project is open.
    bool takeDocument(const std::string& document, bool connected);
    void takeDroppedDocument(const std::string& document);

    struct State;

private:
    void buildMenus();
    void paste(const char* chord, bool connected);

    void refresh();

    std::shared_ptr<State> state_;
    std::unique_ptr<WorkflowExtension::ViewController> panel_;
    QDockWidget* dock_ = nullptr;
    QLabel* browser_ = nullptr;
    QLabel* viewer_ = nullptr;
    QLabel* timeline_ = nullptr;
};

} // namespace tarnix::testing
