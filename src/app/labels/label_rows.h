#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "domain/labels/label_category.h"
#include "domain/labels/label_definition.h"
#include "domain/labels/label_pack.h"

class QCheckBox;
class QFontMetrics;

namespace tarnix {

// One painted text of a row of the labels outline, as the row shows it.
struct RowText {
    QString text;
    QColor colour;
    QFont font;
    bool shown = true;
    QString tooltip;
};

// The header of one label category in the outline.
struct GroupRow {
    RowText name;
    RowText key;
    RowText meta; // right-aligned

    GroupRow();

    struct Layout {
        QRect name;
        QRect key;
        QRect meta;
    };
    Layout layout(const QRect& cell) const;
};

// One label in force: its switch, its prompt, its shots and the warning
// that it does not narrow a search.
struct LabelRow {
    bool checked = false;
    RowText check; // the switch's title: the label's word
    RowText mine;
    RowText prompt;
    RowText count; // right-aligned
    RowText note;
    bool dimmed = false;
    bool inherited = false;
    QString tooltip; // the row's own, where no note answers

    LabelRow();

    void fill(const LabelDefinition& definition, std::int64_t count, std::int64_t total, const QString& prompt,
              bool inherited);
    // The colours of the selected row of the focused outline, or of any
    // other; the switch's title keeps what fill gave it.
    void recolour(bool emphasized);

    // Places of the pieces across the cell, left to right: the switch (its
    // box and title, 150 wide), "yours", the prompt taking the free width,
    // the note and the count (64 wide), 8 apart.
    struct Layout {
        QRect check;
        QRect box;
        QRect title;
        QRect mine;
        QRect prompt;
        QRect note;
        QRect count;
    };
    Layout layout(const QRect& cell, int boxSide) const;
    // The note's tooltip over the note, else the row's.
    QString tooltipAt(const Layout& layout, const QPoint& point) const;
};

// A cluster of shots that no label of a category names, with its two
// inline buttons.
struct GapRow {
    RowText text;
    RowText show;
    RowText name;
    QString tooltip;

    GapRow();

    void fill(std::int64_t size, const std::vector<std::string>& context, const std::vector<std::string>& nearest,
              const LabelCategory& category);

    // The text from 24 in, then "Show" and "Name it…" at the trailing edge,
    // 12 apart.
    struct Layout {
        QRect text;
        QRect show;
        QRect name;
    };
    Layout layout(const QRect& cell) const;
};

// "What do you shoot?": a check box for each optional pack, three to a row.
// A pack in force that this scope cannot change shows checked and disabled.
class PackRow final : public QWidget {
public:
    explicit PackRow(QWidget* parent = nullptr);

    std::function<void(const std::set<std::string>&)> onChange;
    // In the order of the optional packs.
    std::vector<std::pair<LabelPack, QCheckBox*>> boxes;
    // What the row reports as chosen.
    std::set<std::string> enabled;

    void update(const std::set<std::string>& chosen, const std::set<std::string>& changeable);
    void changed(QCheckBox* sender);
};

} // namespace tarnix
