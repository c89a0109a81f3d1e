#pragma once

#include "app/kit/elided_label.h"

class QWidget;

namespace tarnix {

class AlternatesStrip;
class Chip;
class ClickCatcher;
class HoverStack;
class InlineEditor;
class LoopToggle;
class MediaBackdrop;
class NotesBar;
class PlayerView;
class RangeBar;
class TitleStrip;
class TranscriptView;
class VolumeControl;

// The viewer's view tree, made once by the viewer and owned by it through
// its parents: the stage of the picture and its bars over the transcript.
struct ViewerViews {
    // The picture and, front to back over it, what stands in for it.
    QWidget* stage = nullptr;
    PlayerView* playerView = nullptr;
    ClickCatcher* clickCatcher = nullptr;
    MediaBackdrop* backdrop = nullptr;
    QWidget* placeholder = nullptr;
    VolumeControl* volumeControl = nullptr;
    LoopToggle* loopToggle = nullptr;
    RangeBar* rangeBar = nullptr;
    // The row under the range bar: title, tags, labels, readout, source.
    QWidget* stripRow = nullptr;
    TitleStrip* strip = nullptr;
    QWidget* tagChips = nullptr;
    HoverStack* labelChips = nullptr;
    ElidedLabel* readout = nullptr;
    Chip* sourceChip = nullptr;
    InlineEditor* tagEditor = nullptr;
    // The other takes and angles of the shot on screen.
    AlternatesStrip* alternatesStrip = nullptr;
    NotesBar* notesBar = nullptr;
    TranscriptView* transcript = nullptr;
};

} // namespace tarnix
