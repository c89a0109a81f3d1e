#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

#include "domain/base/id.h"
#include "domain/time/time_range.h"

namespace tarnix {

class StudioLink;
class ViewerController;
class ViewerHost;
class VoiceHUD;

// Hold-to-dictate notes of the viewer: the voice note key held down fixes
// the shot and range, shows the overlay and has the studio dictate; its
// release keeps what was heard as a note on them; the back key drops it.
// The overlay lives over the parent as long as the flow, the parent's
// child, within the host's and the viewer's life.
class VoiceNoteFlow final : public QObject {
public:
    VoiceNoteFlow(StudioLink& studio, ViewerHost& host, const ViewerController& viewer, QWidget& parent);

    struct Target {
        ShotID shot;
        TimeRange range;
    };

    VoiceHUD* const voiceHUD;
    // The note being dictated: set from the key going down until it comes
    // up, also while its dictation is still starting.
    std::optional<Target> voiceShot;
    // Whether the studio can dictate at all; asked once, unknown until the
    // answer comes (a start then finds out for itself).
    std::optional<bool> canDictate;

    // The key went down (repeats never reach here).
    void startVoiceNote();
    // The key came up: true when it ended a note, which is then stored.
    bool releaseVoiceKey();
    // "general.back": true when it dropped a note being dictated.
    bool discardVoiceNote();

    void listenForVoiceNote(std::optional<ProjectID> project, std::uint64_t note);
    void finishVoiceNote(Target target, std::uint64_t note);

private:
    class Relay;
    // The dictation ended with an error, or could not start.
    void failed(std::uint64_t note, const QString& sentence);
    void hideNow();

    StudioLink& studio_;
    ViewerHost& host_;
    const ViewerController& viewer_;
    // Counts the notes: what arrives for an earlier one leaves the overlay
    // of a later one alone.
    std::uint64_t note_ = 0;
};

} // namespace tarnix
