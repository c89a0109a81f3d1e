#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/base/log.h"
#include "panel/platform/workflow_extension.h"

namespace tarnix {

class PanelWebView;
class TimelineObserver;

// The logger every piece of the panel writes to.
const Logger& panelLog();

// The panel the editor shows: a web view of the panel page, whose messages
// to the handler "finalCut" the bridge answers from the editor's timeline,
// the application's server and the editor itself, and which hears of
// timeline changes and ended drags as window events. Lives on the GUI
// thread; every op that waits gives the thread up meanwhile.
class TarnixFinalCutViewController final : public WorkflowExtension::ViewController {
public:
    // A failure of the panel's own: what() is the sentence the page gets.
    struct Failure : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // A result or an error text, never both.
    using Reply = std::function<void(std::optional<nlohmann::json> result, std::optional<std::string> error)>;
    // Puts the document into the editor's timeline and calls done with
    // nothing or the failure's sentence.
    using Insert =
        std::function<void(std::string document, bool connect, std::function<std::optional<MediaTime>()> playhead,
                           std::function<void(std::optional<std::string> failure)> done)>;

    // The bundle identifier asked when there is no host object.
    static constexpr const char* finalCut = "com.apple.FinalCut";

    // `resources` is the folder beside the plug-in that holds "panel".
    TarnixFinalCutViewController(WorkflowExtension::HostAccessor host, std::filesystem::path resources);
    ~TarnixFinalCutViewController() override;
    TarnixFinalCutViewController(const TarnixFinalCutViewController&) = delete;
    TarnixFinalCutViewController& operator=(const TarnixFinalCutViewController&) = delete;

    QWidget* view() override;
    void loadView();
    void viewWillDisappear();

    // Answers one page message, exactly once, on the GUI thread.
    void bridge(const nlohmann::json& message, Reply reply);

    // What the editor shows: host, version, playhead, sequence, library.
    nlohmann::json timelineInfo() const;
    // The library holding the sequence: its URL's absolute string and name.
    static std::optional<std::pair<std::string, std::string>> libraryOf(const WorkflowExtension::Sequence& sequence);
    void observeTimeline();
    void timelineChanged(const std::string& kind);
    std::optional<MediaTime> currentPlayhead() const;

    // The studios served now, newest discovery file first, as {"url",
    // "token"}; from the application's studio folder, or the folder given.
    static nlohmann::json pairingCandidates();
    static nlohmann::json pairingCandidates(const std::filesystem::path& folder);

    // Asks the editor to import the document; done gets nothing or the
    // sentence for the page. Waits openTimeout for the editor's reply.
    void openInFinalCut(const std::string& fileURL, std::function<void(std::optional<std::string> failure)> done);
    // The POSIX paths of the editor's open libraries; blocks, so never on
    // the GUI thread; empty when the editor cannot say.
    static std::vector<std::string> libraries(const std::string& bundleIdentifier);

    // The host's bundle identifier, else the editor's.
    std::string targetBundleIdentifier() const;

    PanelWebView* webView() const;
    // How long an open waits for the editor's reply.
    std::chrono::milliseconds openTimeout{std::chrono::seconds(120)};
    // Starts TarnixInsert beside the plug-in (Insert::run); tests put
    // their own in its place. Without one an insert fails.
    Insert insert;

private:
    void armDrag(const nlohmann::json& message, const Reply& reply);
    void insertOp(const nlohmann::json& message, Reply reply);
    void timelineOp(Reply reply);
    void openOp(const nlohmann::json& message, Reply reply);
    void sendEvent(const std::string& script) const;
    // Runs work on the GUI thread later, if the controller still exists;
    // from any thread.
    static void later(std::weak_ptr<TarnixFinalCutViewController*> weak,
                      std::function<void(TarnixFinalCutViewController&)> work);

    WorkflowExtension::HostAccessor host_;
    std::filesystem::path resources_;
    struct View;
    std::unique_ptr<View> view_;
    std::shared_ptr<TimelineObserver> observer_;
    // Continuations and the page's handler hold it weakly to find out
    // whether the controller is still there.
    std::shared_ptr<TarnixFinalCutViewController*> self_;
};

} // namespace tarnix
