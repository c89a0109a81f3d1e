#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace tarnix {

// The keyboard map of the main window: a dark layer over the whole window
// with every chord the current keymap binds, grouped by task in four
// columns, the preset's name and how to close it. Read only. Made hidden;
// its owner shows and hides it and rebuilds it before each showing.
class ShortcutsOverlay final : public QWidget {
public:
    struct Entry {
        QString keys;
        QString what;
        bool operator==(const Entry&) const = default;
    };
    struct Group {
        QString title;
        std::vector<Entry> entries;
    };

    ShortcutsOverlay();

    // The six groups from the current keymap, "Find" to "Window"; an
    // unbound action is left out, a group without rows keeps its place.
    static std::vector<Group> groups();
    // Rebuilds the columns and the preset line, opened at the top.
    void reload();

    // Asked by a press on the map.
    std::function<void()> onDismiss;

    QScrollArea& scroll() const { return *scroll_; }
    QWidget& panel() const { return *panel_; }
    QLabel& presetName() const { return *presetName_; }
    QLabel& hint() const { return *hint_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* groupView(const Group& group) const;
    QWidget* entryRow(const Entry& entry) const;
    // As large as the content, within 40 of the sides and 30 of the top and
    // bottom, centred.
    void placePanel();

    QWidget* panel_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* content_ = nullptr;
    QHBoxLayout* columns_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* presetName_ = nullptr;
    QLabel* hint_ = nullptr;
};

} // namespace tarnix
