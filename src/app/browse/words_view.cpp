/*
 * Shows spoken lines as a transcript in a list, with painted headers and wrapped text, narrowed by
 * search words. reload() turns passages and finding into rows_, the flat list of headers and lines
 * that the model, the delegate, the height measuring and the selection all index by row number.
 * New passages or a new finding show only once reload() has run. The delegate takes its heights
 * from rowHeight() and wraps to the same width, so the two have to keep the same font and margins.
 * Selection changes leave through onSelect, as lines in row order.
 */
#include "app/browse/words_view.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cmath>
#include <set>

#include "app/browse/browse_dates.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

// paint() and rowHeight() both wrap text to the row width less these two. The time column is
// textLeft less a gap of 6, so 58.
constexpr int textLeft = 64;
constexpr int textRight = 16;

// Built on the first call and kept. The cached heights rely on that: they are keyed by text and
// dropped on a new width, but know nothing of the font.
const QFont& lineFont() {
    static const QFont font = [] {
        QFont made = Theme::bodyFont();
        made.setPointSizeF(14);
        made.setWeight(QFont::Normal);
        return made;
    }();
    return font;
}

QString joinedSpeakers(const std::vector<std::string>& speakers) {
    QStringList names;
    for (std::size_t index = 0; index < speakers.size() && index < 3; ++index)
        names << QString::fromStdString(speakers[index]);
    return names.join(", ");
}

} // namespace

void WordsTable::keyPressEvent(QKeyEvent* event) {
    // Arrow keys can arrive with the keypad modifier set, so it counts as plain. With Shift the
    // key goes on to QListView, which extends the selection itself.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && onStep && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        onStep(event->key() == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

class WordsView::Model final : public QAbstractListModel {
public:
    explicit Model(WordsView& view) : QAbstractListModel(&view), view_(view) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(view_.rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(view_.rows_.size())) return {};
        const Row& row = view_.rows_[std::size_t(index.row())];
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
        if (const auto* header = std::get_if<PassageRow>(&row)) return view_.headerText(*header);
        const SpokenLine& line = std::get<LineRow>(row).line;
        const QString text = QString::fromStdString(line.text);
        return line.speaker ? QString::fromStdString(*line.speaker) + ": " + text : text;
    }
    // Headers are enabled but not selectable, so a range extended across one picks up only the
    // lines.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid() || index.row() >= int(view_.rows_.size())) return Qt::NoItemFlags;
        const bool line = std::holds_alternative<LineRow>(view_.rows_[std::size_t(index.row())]);
        return line ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
    }
    // Called once rows_ has been replaced. The reset clears the table's selection without a
    // selectionChanged signal, so onSelect does not hear of it.
    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    WordsView& view_;
};

class WordsView::Delegate final : public QStyledItemDelegate {
public:
    explicit Delegate(WordsView& view) : QStyledItemDelegate(&view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return {view_.table->viewport()->width(), view_.rowHeight(index.row(), view_.table->viewport()->width())};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.row() >= int(view_.rows_.size())) return;
        const Row& row = view_.rows_[std::size_t(index.row())];
        const QRect place = option.rect;
        painter->save();
        if (option.state.testFlag(QStyle::State_Selected)) painter->fillRect(place, Theme::accentWash().resolve());
        if (const auto* header = std::get_if<PassageRow>(&row)) {
            const QFontMetrics metrics(Theme::titleFont());
            painter->setFont(Theme::titleFont());
            painter->setPen(Theme::text().resolve());
            const QRect line(place.left() + textLeft, place.bottom() - 6 - metrics.height(), place.width() - textLeft,
                             metrics.height());
            painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(view_.headerText(*header), Qt::ElideRight, line.width()));
            painter->restore();
            return;
        }
        const LineRow& shown = std::get<LineRow>(row);
        int top = place.top() + 3;
        if (shown.speaker) {
            const QFontMetrics metrics(Theme::smallTitleFont());
            painter->setFont(Theme::smallTitleFont());
            const bool voice = shown.line.speakerKey && shown.line.speakerKey->starts_with("voice ");
            painter->setPen((voice ? Theme::secondary() : Theme::green()).resolve());
            painter->drawText(QPoint(place.left() + 66, place.top() + 4 + metrics.ascent()),
                              QString::fromStdString(*shown.speaker));
            top = place.top() + 4 + metrics.height() + 3;
        }
        // The same sum as in rowHeight(); if they differed, text could wrap to more lines than the
        // row was measured for. At a width of 150 the sum gives 70, and the floor of 120 is used.
        const int room = std::max(place.width() - textLeft - textRight, 120);
        const QFontMetrics text(lineFont());
        painter->setFont(lineFont());
        painter->setPen((shown.line.dimmed ? Theme::tertiary() : Theme::text()).resolve());
        painter->drawText(QRect(place.left() + textLeft, top, room, place.bottom() - top), Qt::TextWordWrap,
                          QString::fromStdString(shown.line.text));
        // The column is 58 wide; a twelve-hour time in the wider fonts here
        // is shrunk to fit rather than cut at the row's edge.
        const QString time = WordsView::timeText(shown.line.at);
        QFont digits = Theme::smallDigitsFont();
        const int column = textLeft - 6;
        // A time 72 wide is scaled by 58 / 72, to about four fifths of its size; one that fits
        // keeps its font.
        if (const int wide = QFontMetrics(digits).horizontalAdvance(time); wide > column)
            digits.setPointSizeF(digits.pointSizeF() * column / wide);
        const QFontMetrics small(digits);
        painter->setFont(digits);
        painter->setPen(Theme::tertiary().resolve());
        const int baseline = top + text.ascent();
        painter->drawText(QRect(place.left(), baseline - small.ascent(), column, small.height()),
                          Qt::AlignRight | Qt::AlignTop, time);
        painter->restore();
    }

private:
    WordsView& view_;
};

WordsView::WordsView(QWidget* parent)
    : QWidget(parent), table(new WordsTable(this)), empty(new QLabel(this)), model_(new Model(*this)) {
    // setModel() gives the table a new selection model, so it has to come before the connect
    // below.
    table->setModel(model_);
    table->setItemDelegate(new Delegate(*this));
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setResizeMode(QListView::Adjust);
    table->setUniformItemSizes(false);
    table->setFrameShape(QFrame::NoFrame);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setSpacing(0);
    table->viewport()->setAutoFillBackground(false);
    table->setAutoFillBackground(false);
    table->setAccessibleName("Words");
    pinEdges(*table, *this, {});
    empty->setFont(Theme::bodyFont());
    QPalette palette = empty->palette();
    palette.setColor(QPalette::WindowText, Theme::secondary().resolve());
    empty->setPalette(palette);
    empty->setAlignment(Qt::AlignCenter);
    pinEdges(*empty, *this, {});
    empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    table->onStep = [this](int step) { moveSelection(step); };
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (onSelect) onSelect(selectedLines());
    });
}

WordsView::~WordsView() = default;

QString WordsView::timeText(const std::optional<Date>& at) { return at ? formatSkeleton(*at, "jmm") : QString(); }

QString WordsView::headerText(const PassageRow& row) const {
    QString text = row.passage.start ? timeText(row.passage.start) : QStringLiteral("No recording time");
    if (row.dated && row.passage.start)
        text = formatSkeleton(*row.passage.start, datesWithYear ? "EEEMMMdyyyy" : "EEEMMMd") + " · " + text;
    if (const QString speakers = joinedSpeakers(row.passage.speakers); !speakers.isEmpty()) text += " · " + speakers;
    return text;
}

// Measures a line's text once for the current width, then adds 8 for the space around it and 18
// for a speaker name: a text 34 high with a name gives 34 + 8 + 18 = 60. The name stays out of the
// cached value, since the same text can occur with and without one.
int WordsView::rowHeight(int index, int tableWidth) const {
    if (index < 0 || index >= int(rows_.size())) return 0;
    const Row& row = rows_[std::size_t(index)];
    if (const auto* header = std::get_if<PassageRow>(&row)) return header->dated ? 58 : 40;
    const LineRow& line = std::get<LineRow>(row);
    const int room = std::max(tableWidth - textLeft - textRight, 120);
    // Cached heights hold for one width only. Comparing room, not tableWidth, keeps them while
    // narrow tables all fall to the floor of 120.
    if (room != measuredWidth_) {
        heights_.clear();
        measuredWidth_ = room;
    }
    auto found = heights_.find(line.line.text);
    if (found == heights_.end()) {
        const QRect measured =
            QFontMetrics(lineFont())
                .boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, QString::fromStdString(line.line.text));
        found = heights_.emplace(line.line.text, int(std::ceil(measured.height()))).first;
    }
    return found->second + 8 + (line.speaker ? 18 : 0);
}

// A line stays when its text contains each search word, in any order and inside longer words too:
// "red car" keeps "a scarred wall". Speakers are not searched, and a passage left without lines
// loses its header.
void WordsView::reload() {
    std::vector<QString> words;
    for (const QString& word : finding.toLower().split(QChar(' '), Qt::SkipEmptyParts)) words.push_back(word);
    std::vector<SpokenPassage> shown;
    if (words.empty()) {
        shown = passages;
    } else {
        for (const SpokenPassage& passage : passages) {
            SpokenPassage kept = passage;
            kept.lines.clear();
            for (const SpokenLine& line : passage.lines) {
                const QString text = QString::fromStdString(line.text).toLower();
                if (std::all_of(words.begin(), words.end(), [&](const QString& word) { return text.contains(word); }))
                    kept.lines.push_back(line);
            }
            if (!kept.lines.empty()) shown.push_back(std::move(kept));
        }
    }
    rows_.clear();
    // Counted over the passages still shown, so narrowing to one year takes the year off the
    // dates. Set before the model reset, because headerText() reads the result.
    std::set<int> years;
    for (const SpokenPassage& passage : shown)
        if (passage.start) years.insert(localYear(*passage.start));
    datesWithYear = years.size() >= 2;
    std::optional<Date> lastDay;
    for (const SpokenPassage& passage : shown) {
        const std::optional<Date> day = passage.start ? std::optional<Date>(startOfDay(*passage.start)) : std::nullopt;
        // Passages without a start leave lastDay alone: Monday, none, Monday, Tuesday dates the
        // first and the fourth header. A lone passage gets no date.
        const bool dated = day && day != lastDay && shown.size() > 1;
        if (day) lastDay = day;
        rows_.push_back(PassageRow{passage, dated});
        const bool several = passage.speakers.size() > 1;
        for (std::size_t index = 0; index < passage.lines.size(); ++index) {
            const SpokenLine& line = passage.lines[index];
            // For the speakers A, A, none, A the name stands on the first and fourth line: the
            // third is a change too, but has no name to show.
            const bool changed =
                index == 0 ? line.speaker.has_value() : line.speaker != passage.lines[index - 1].speaker;
            rows_.push_back(LineRow{line, several && changed ? line.speaker : std::nullopt});
        }
    }
    model_->reset();
    // A finding of spaces only has no words and counts as none. Without any passages emptyText is
    // used even while finding.
    empty->setText(!words.empty() && !passages.empty() ? "Nothing said matches “" + finding + "”." : emptyText);
    empty->setVisible(rows_.empty());
}

std::vector<SpokenLine> WordsView::selectedLines() const {
    // The selection model can give rows in the order they were selected, hence the sort.
    QModelIndexList chosen = table->selectionModel()->selectedRows();
    std::sort(chosen.begin(), chosen.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<SpokenLine> lines;
    for (const QModelIndex& index : chosen)
        if (index.row() < int(rows_.size()))
            if (const auto* line = std::get_if<LineRow>(&rows_[std::size_t(index.row())])) lines.push_back(line->line);
    return lines;
}

void WordsView::selectAlone(int row) {
    const QModelIndex index = model_->index(row);
    table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    table->scrollTo(index);
}

// Steps from the selected row furthest down, in both directions: with rows 2, 3 and 5 selected, up
// tries 4. With nothing selected the start is -1, so down begins at row 0. Running off either end
// leaves the selection as it was.
void WordsView::moveSelection(int step) {
    const QModelIndexList chosen = table->selectionModel()->selectedRows();
    int index = -1;
    for (const QModelIndex& row : chosen) index = std::max(index, row.row());
    index += step;
    while (index >= 0 && index < int(rows_.size()) && std::holds_alternative<PassageRow>(rows_[std::size_t(index)]))
        index += step;
    if (index < 0 || index >= int(rows_.size())) return;
    selectAlone(index);
}

void WordsView::focus() {
    if (window() != nullptr) table->setFocus(Qt::OtherFocusReason);
    if (table->selectionModel()->hasSelection()) return;
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        if (std::holds_alternative<LineRow>(rows_[index])) {
            selectAlone(int(index));
            return;
        }
    }
}

} // namespace tarnix
