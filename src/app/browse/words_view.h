#pragma once

#include <QListView>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "domain/footage/spoken.h"

class QLabel;

namespace tarnix {

// The words list: a class of its own so that the window can tell when it
// holds the keyboard.
class WordsTable final : public QListView {
public:
    explicit WordsTable(QWidget* parent = nullptr) : QListView(parent) {}
    // Up and down step over the headers to the next line.
    std::function<void(int step)> onStep;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Everything said in the project as one transcript: a header for each
// passage and a row for each line, narrowed by the finding. Lines can be
// selected, several at once; headers cannot.
class WordsView final : public QWidget {
public:
    struct PassageRow {
        SpokenPassage passage;
        bool dated = false;
    };
    struct LineRow {
        SpokenLine line;
        std::optional<std::string> speaker;
    };
    using Row = std::variant<PassageRow, LineRow>;

    explicit WordsView(QWidget* parent = nullptr);
    ~WordsView() override;

    std::function<void(const std::vector<SpokenLine>&)> onSelect;
    const std::vector<Row>& rows() const { return rows_; }
    WordsTable* const table;
    QLabel* const empty;
    std::vector<SpokenPassage> passages;
    // Whether dated headers carry the year.
    bool datesWithYear = false;
    QString emptyText;
    QString finding;

    void reload();
    void focus();
    void moveSelection(int step);

    // The texts a row shows: the header's one line, a line's time.
    QString headerText(const PassageRow& row) const;
    static QString timeText(const std::optional<Date>& at);
    // How high a row is in a table that wide.
    int rowHeight(int row, int tableWidth) const;
    std::vector<SpokenLine> selectedLines() const;

private:
    class Model;
    class Delegate;
    void selectAlone(int row);

    std::vector<Row> rows_;
    // Wrapped heights of line texts at the width they were measured for:
    // a keystroke's reload measures only lines it has not seen.
    mutable std::unordered_map<std::string, int> heights_;
    mutable int measuredWidth_ = -1;
    Model* model_;
};

} // namespace tarnix
