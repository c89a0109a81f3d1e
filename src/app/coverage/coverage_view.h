#pragma once

#include <QImage>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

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
    void keyPressEvent(QKeyEvent* event) override;
};

// One project's coverage sheet in the story area: the parts of the day as
// headings, the checklist's moments with their marks, facts and picks, and
// the groups of suggested rejects, over a bar to add moments, edit the
// list as text and make stacks. It never reaches the studio: it is given
// sheets and pictures, and tells every wish through its callbacks.
class CoverageView final : public QWidget {
public:
    struct Part {
        QString text;
    };
    struct Suggested {
        RejectReason reason;
        std::vector<Suggestion> suggestions;
    };
    using Row = std::variant<Part, MomentCoverage, Suggested>;
    // None for a heading, the moment's key, or "suggested/<reason>".
    static std::optional<std::string> identity(const Row& row);
    // A pick button's accessible name: its clip's file name and its why.
    static QString pickName(const MomentPick& pick);

    using Pictures = std::vector<std::optional<QImage>>;
    // Answers a pick's picture, or none, by calling back on the GUI thread.
    using Picture = std::function<void(const MomentPick& pick, std::function<void(std::optional<QImage>)> answer)>;

    explicit CoverageView(QWidget* parent = nullptr);
    ~CoverageView() override;

    std::optional<Coverage> sheet;
    std::vector<Suggestion> suggestions;
    std::vector<Row> rows;
    std::set<std::string> unchecked;
    std::map<std::string, Pictures> thumbnails;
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
    std::vector<QWidget*> sheetViews;
    QPushButton* const editList;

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
    Picture picture;
    bool unfoldsSelection = false;
    std::function<void(const MomentPick&)> onSelectPick;
    bool makeInToolbar = false;
    std::optional<int> unfolded;
    bool restoring = false;

    void setSheet(const Coverage& coverage, const std::optional<std::vector<Suggestion>>& suggestions = std::nullopt);
    std::vector<std::string> includedMoments() const;
    void updateSummary();
    void moveSelection(int step);
    void toggleSelected();
    void openSelected();
    void deleteSelected();
    void toggleMoment(const std::string& key);
    // A key of the sheet's own by name ("up", "down", "space", "return",
    // "delete"), from the table or the window; false for any other name.
    bool sheetKey(const std::string& name);
    std::vector<MomentCoverage> selectedMoments() const;
    void closeEditor();
    // Hides the table and the bar and puts the list into the editor.
    void showEditor(const QString& text);

    // What the table calls back.
    void selectionChanged();
    void fillMenu(QMenu& menu, int clickedRow);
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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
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

    QWidget* plus_ = nullptr;
    QHBoxLayout* barLine_ = nullptr;
    QHBoxLayout* askLine_ = nullptr;
};

} // namespace tarnix
