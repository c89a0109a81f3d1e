#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "domain/base/id.h"

namespace tarnix {

class LabelsController;
class LabelsHost;
class Studio;
class StudioLink;

// The main view's side of the labels page: it makes the page once, loads
// what it shows for its scope and turns each of the user's changes into a
// studio command, with "relabeling…" in the status line while it runs, the
// outcome after, and a reload either way. No alerts: a failure is told as
// its sentence. Every answer comes back to the main view and is dropped
// once the flow is gone. Used on the GUI thread.
class LabelsFlow {
public:
    LabelsFlow(LabelsHost& host, StudioLink& studio);
    LabelsFlow(const LabelsFlow&) = delete;
    LabelsFlow& operator=(const LabelsFlow&) = delete;
    ~LabelsFlow();

    // Made on the first showing and kept, with its callbacks, from then on.
    std::unique_ptr<LabelsController> labelsController;

    // Asks the window for the library's labels destination ("Labels" in
    // the View menu, the key "labels.open").
    void openLabels();
    // As openLabels, then the page's banner invites the user to choose
    // packs.
    void chooseLabels();
    // Called by the library each time it shows the labels destination:
    // reloads the page and records that the packs were offered.
    LabelsController& showLabelsPage();
    // Loads the page again when it exists: the project, the vocabulary in
    // force, the scope's own, the counts and the total, then the gaps.
    void reloadLabels();
    // Where loads read and changes write: the project when its own item is
    // chosen in the page's pop-up, else the whole studio.
    std::optional<ProjectID> pageScope() const;
    // Runs one change of the vocabulary and tells its outcome.
    void runLabelChange(const QString& status, std::function<void(Studio&)> command);

private:
    void wire(LabelsController& page);
    void status(const QString& text);

    LabelsHost& host_;
    StudioLink& studio_;
    // The receiver of the commands' answers: they drop with the flow.
    QObject receiver_;
};

} // namespace tarnix
