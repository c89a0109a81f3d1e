#pragma once

#include <QImage>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/coverage/coverage_rows.h"
#include "domain/coverage/moment_coverage.h"
#include "domain/editorial/reject_suggestions.h"

class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;

namespace tarnix {

class CoverageDelegate;
class CoverageModel;
class CoverageTable;
class PrimaryButton;
class ShotListEditor;

// The one-line field under the sheet that adds a moment on Return, or a
// pasted list of them at once.
class AddMomentField final : public QPlainTextEdit {
public:
    explicit AddMomentField(QWidget* parent = nullptr);

    std::function<void()> onReturn;
    std::function<void()> onEscape;

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// One project's coverage sheet in the story area: the parts of the day as
// headings, the checklist's moments with their marks, facts and picks, and
// the groups of suggested rejects, over a bar to add moments, edit the
// list as text and make stacks. It never reaches the studio: it is given
// sheets and pictures, and tells every wish through its callbacks.
class CoverageView final : public QWidget {
public:
    using Pictures = std::vector<std::optional<QImage>>;
    // Answers a pick's picture, or none, by calling back on the GUI thread.
    using Picture = std::function<void(const MomentPick& pick, std::function<void(std::optional<QImage>)> answer)>;
    // A pick button's accessible name: its clip's file name and its why.
    static QString pickName(const MomentPick& pick);

    explicit CoverageView(QWidget* parent = nullptr);
    ~CoverageView() override;

    // Every wish of the sheet, filled in by the flow that shows it.
    struct Actions {
        std::function<void(const Moment&)> onSelectMoment;
        std::function<void(RejectReason)> onSelectSuggested;
        std::function<void(const std::vector<Suggestion>&)> onRejectSuggested;
        std::function<void(RejectReason)> onOpenSuggested;
        std::function<void(const std::vector<std::string>& keys)> onMakeStacks;
        std::function<void(const QString&)> onAddMoment;
        std::function<void(const QString&)> onAddBrief;
        std::function<void(const Moment&)> onRemoveMoment;
        std::function<void(const std::vector<Moment>&)> onSetMoments;
        std::function<void(const std::vector<Moment>&)> onRemoveMoments;
        std::function<void()> onEditList;
        std::function<void(const QString&)> onListDone;
        std::function<void(const Moment&)> onShowInCull;
        std::function<void(bool)> onAnswerAsk;
        std::function<void(const MomentPick&)> onSelectPick;
        // Told with each summary whether a moment stays included to make
        // stacks of.
        std::function<void(bool possible)> onMakeStacksPossible;
        Picture picture;
    };

    CoverageRows state;
    std::map<std::string, Pictures> thumbnails;
    Actions actions;
    CoverageModel* const model;
    CoverageDelegate* const delegate;
    CoverageTable* const table;
    AddMomentField* const addField;
    PrimaryButton* const makeButton;
    QLabel* const askLabel;
    QPushButton* const askYes;
    QPushButton* const askNo;
    QWidget* const ask;
    QLabel* const summary;
    ShotListEditor* const editor;
    QPushButton* const editList;
    bool unfoldsSelection = false;
    bool makeInToolbar = false;

    void setSheet(const Coverage& coverage, const std::optional<std::vector<Suggestion>>& suggestions = std::nullopt);
    void updateSummary();
    // Make Stacks is the window toolbar's while the sheet fills the story
    // area: the sheet's own button hides, and its summary says what the
    // toolbar's makes.
    void setMakeInToolbar(bool inToolbar);
    void moveSelection(int step);
    void deleteSelected();
    void toggleMoment(const std::string& key);
    // Each of these moments changes together: out when all are in, else in.
    void toggleMoments(const std::vector<std::string>& keys);
    // A key of the sheet's own by name ("up", "down", "space", "return",
    // "delete"), from the table or the window; false for any other name.
    bool sheetKey(const std::string& name);
    void closeEditor();
    // Hides the table and the bar and puts the list into the editor.
    void showEditor(const QString& text);
    void fillMenu(QMenu& menu, int clickedRow);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The table's model, delegate and view call back into the sheet.
    friend class CoverageModel;
    friend class CoverageDelegate;
    friend class CoverageTable;

    void toggleSelected();
    void openSelected();
    std::vector<MomentCoverage> selectedMoments() const;
    void selectionChanged();
    void loadPickThumbnails(const MomentCoverage& row);
    void reloadRow(int row);
    // The row's height, folded or unfolded.
    int rowHeight(int row) const;
    // A click on a row's check box or on a pick button of the unfolded
    // row; true when it was one.
    bool clickedControl(int row, const QRect& rect, const QPoint& at);
    // The tooltip of the row's part under the point (its check box, its
    // mark or a pick button) and where that part lies; none elsewhere,
    // where the row's own tooltip shows.
    std::optional<std::pair<QString, QRect>> partTip(int row, const QRect& rect, const QPoint& at) const;

    void buildBar();
    // Beside Make Stacks when the bar's line has room for the whole
    // question, else on a line of its own.
    void placeAsk(int barWidth);
    void loadThumbnails();
    void addFieldChanged();
    void addFieldReturn();
    // Empties the field and gives the table the keyboard.
    void clearAddField();
    void emptyAddField();

    std::vector<QWidget*> sheetViews_;
    bool restoring_ = false;
    QWidget* plus_ = nullptr;
    QHBoxLayout* barLine_ = nullptr;
    QHBoxLayout* askLine_ = nullptr;
};

} // namespace tarnix
