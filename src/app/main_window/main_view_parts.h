#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace tarnix {

class CompletionList;
class DrawerController;
class ElsewhereRow;
class ExportBanner;
class HairlineSplitView;
class ImportLine;
class QueryField;
class ResultsGridController;
class SteeringStrip;
class TelemetryNotice;
class ThumbnailCache;
class ViewerController;

// The widgets of a work area and where they sit, made by the work area and
// placed by its placement.
struct MainViewParts {
    // The hidden title row; its labels still carry the project's texts.
    QWidget* titleRow = nullptr;
    QLabel* studioLabel = nullptr;
    QPushButton* crumbButton = nullptr;
    QLabel* scopeLabel = nullptr;
    QLabel* shotCountLabel = nullptr;
    // The chips of the query row, each a row of its own.
    QWidget* targetChip = nullptr;
    QWidget* savedChip = nullptr;
    QWidget* scopeChip = nullptr;
    // The query field in the search row: typing a letter in the grid
    // starts a query there; the completions under it.
    QueryField* queryField = nullptr;
    CompletionList* completionList = nullptr;
    ImportLine* importLine = nullptr;
    ElsewhereRow* elsewhereRow = nullptr;
    ExportBanner* exportBanner = nullptr;
    // The first-run notice of usage and crash reports, in the column.
    TelemetryNotice* telemetryNotice = nullptr;
    // The split of the browse box (results and the explore views) and
    // the viewer; the grid side takes changes of the window's width
    // first. The divider has had its first place, 54 % across.
    HairlineSplitView* split = nullptr;
    bool didPlaceDivider = false;
    QWidget* browseBox = nullptr;
    // Where the results grid's view and the viewer's view go.
    QWidget* gridView = nullptr;
    QWidget* viewerView = nullptr;
    // Where the stack drawer's view goes: over the foot of the column,
    // 12 in from the sides and the bottom, as high as the drawer is.
    QWidget* drawerView = nullptr;
    // Under the drawer from its top to the work area's foot, in the work
    // area's own fill: the results scroll on under the drawer, and nothing
    // of them may show in the gap between the drawer and the window's edge.
    QWidget* drawerFloor = nullptr;
    // The window's one cache of thumbnails, the results grid in its
    // slot and the steering strip over it.
    ThumbnailCache* thumbnails = nullptr;
    ResultsGridController* grid = nullptr;
    SteeringStrip* strip = nullptr;
    // The viewer and the stack drawer in their slots.
    ViewerController* viewer = nullptr;
    DrawerController* drawer = nullptr;
    // Room kept free above the drawer under the results and the
    // picture, and the elsewhere row's distance from the grid's bottom.
    int bottomInset = 0;
    int elsewhereBottom = 8;
    // Overlays placed over the work area once their pieces are made;
    // they are placed at each layout, and by placement.placeOverlays when they
    // change.
    QPointer<QWidget> voiceHUD;
    QPointer<QWidget> completions;
};

} // namespace tarnix
