#pragma once

#include <QImage>
#include <QListView>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/browse/day_lanes_view.h"
#include "app/pieces/thumbnail_cache.h"
#include "domain/coverage/best_of_day.h"
#include "domain/coverage/moment.h"

class QLabel;
class QMimeData;
class QPainter;

namespace tarnix {

class ThumbnailCache;

// Marks along a capsule where in the day the times fall.
struct TimesStrip {
    std::optional<Stretch> day;
    std::vector<Date> times;

    void paint(QPainter& painter, const QRectF& bounds) const;
};

// One card of the groups grid: three pictures of the group (the best shot
// large), its name, its number of shots and its times in the day. Pictures
// are asked for the first time the card is drawn, one after the other.
class GroupCard {
public:
    GroupCard() = default;
    GroupCard(const GroupCard&) = delete;
    GroupCard& operator=(const GroupCard&) = delete;

    QString name;
    QString count;
    QString accessibleName;
    TimesStrip strip;
    std::array<std::optional<QImage>, 3> images;
    // The best result first, then the others without the best's shot.
    std::vector<ShotResult> picks;

    void configure(const LookAlikeGroup& group, const std::optional<Stretch>& day, ThumbnailCache* thumbnails);
    void paint(QPainter& painter, const QRectF& bounds, bool selected);
    // Starts the pictures once; `changed` redraws the card when one comes.
    void load(std::function<void()> changed);

private:
    void loadPick(std::size_t index);

    QPointer<ThumbnailCache> thumbnails_;
    std::function<void()> changed_;
    bool loading_ = false;
    std::unique_ptr<ThumbnailCache::Waiter> waiter_;
    // Replaced by each configure: a picture step of an older one finds its
    // token gone.
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
};

// The grid of the groups: Return or a double click opens the selected one.
class GroupsCollection final : public QListView {
public:
    explicit GroupsCollection(QWidget* parent = nullptr);
    std::function<void()> onOpen;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The project's look-alike groups as a scrolling grid of cards.
class GroupsView final : public QWidget {
public:
    explicit GroupsView(QWidget* parent = nullptr);
    ~GroupsView() override;

    const std::vector<LookAlikeGroup>& groups() const { return groups_; }
    QPointer<ThumbnailCache> thumbnails;
    std::function<void(const LookAlikeGroup&)> onOpen;
    std::function<std::unique_ptr<QMimeData>(const LookAlikeGroup&)> dragOut;
    GroupsCollection* const collection;
    QLabel* const empty;
    QWidget* const spinner;
    const std::optional<Stretch>& day() const { return day_; }

    void show(std::vector<LookAlikeGroup> groups, const QString& emptyText);
    using QWidget::show;
    std::optional<LookAlikeGroup> selectedGroup() const;
    std::optional<int> selectedIndex() const;
    void startSpinner();
    void stopSpinner();
    GroupCard* card(int index);

    // The card size of a grid that wide: even columns 12 apart.
    static QSize itemSize(double width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Model;
    class Delegate;
    void relayout();

    std::vector<LookAlikeGroup> groups_;
    std::vector<std::unique_ptr<GroupCard>> cards_;
    std::optional<Stretch> day_;
    double across_ = 0;
    Model* model_;
};

} // namespace tarnix
