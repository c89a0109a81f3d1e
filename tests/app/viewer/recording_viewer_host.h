#pragma once

#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/kit/drag_item.h"
#include "app/viewer/note_flow.h"
#include "app/viewer/viewer_host.h"
#include "core/stacks/stack_item.h"

namespace tarnix::testing {

// Stands in for the window around a viewer: writes down what the viewer
// and its flows tell it, and makes neither drags nor pictures. Given a
// note flow, it hands that the notes bar's and the tag editor's changes,
// as the window does.
struct RecordingViewerHost final : ViewerHost {
    NoteFlow* notes = nullptr;
    QStringList said;
    int notesChanges = 0;
    int overlayChanges = 0;
    std::vector<std::pair<double, int>> progress;
    int previewEnds = 0;
    // Called as the preview ends, to see the viewer at that moment.
    std::function<void()> atPreviewEnd;
    std::vector<std::tuple<RangeID, double, double>> trims;
    std::vector<RangeID> sourcesAsked;
    int focused = 0;
    std::vector<ShotID> ready;

    void say(const QString& text) override { said << text; }
    void notesChanged() override { ++notesChanges; }
    void overlaysChanged() override { ++overlayChanges; }
    void noteCreated(ShotID shot, TimeRange range, const std::string& text) override {
        if (notes) notes->createNote(shot, range, text);
    }
    void noteEdited(AnnotationID note, const std::string& text) override {
        if (notes) notes->saveNoteEdit(note, text);
    }
    void noteDeleted(AnnotationID note) override {
        if (notes) notes->deleteNote(note);
    }
    void tagsEdited(ClipID clip, const std::vector<std::string>& tags) override {
        if (notes) notes->saveTags(clip, tags);
    }
    void previewProgressed(double elapsed, int index) override { progress.emplace_back(elapsed, index); }
    void previewEnded() override {
        ++previewEnds;
        if (atPreviewEnd) atPreviewEnd();
    }
    void trimShown(RangeID range, double in, double out) override { trims.emplace_back(range, in, out); }
    void revealSource(const StackItem& item) override { sourcesAsked.push_back(item.range.id); }
    void focusViewer() override { ++focused; }
    void playheadMoved(const Clip&, double) override {}
    void shotReady(ShotID shot) override { ready.push_back(shot); }
    std::optional<DragItem> dragItem(ShotID, TimeRange) override { return std::nullopt; }
    std::shared_ptr<void> picture(const Shot&, const Clip&, std::function<void(const QImage&)>) override {
        return nullptr;
    }
};

} // namespace tarnix::testing
