/*
 * Sends drag, drop and key events straight to a KeyView set inside a plain parent widget, then
 * checks what the view accepts, what its handlers receive and what falls through to the parent.
 * Each test builds its own DropTarget, so recorded drops and keys start empty. Events are
 * delivered synchronously, so results are read right after sending, with no waiting.
 */
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <memory>
#include <vector>

#include "app/main_window/key_view.h"

namespace tarnix {
namespace {

// The parent of the work area, where a key no handler takes ends up.
struct Parent final : QWidget {
    std::vector<int> keys;
    // Does not call the base class, so the key stays accepted and is recorded once.
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

struct DropTarget {
    Parent parent;
    // Owned by parent, which deletes it as its child; parent must therefore stay declared first.
    KeyView& view = *new KeyView(&parent);
    QList<QUrl> dropped;
    int drops = 0;

    DropTarget() {
        parent.resize(400, 300);
        view.resize(400, 300);
        view.onDrop = [this](const QList<QUrl>& urls) {
            dropped = urls;
            ++drops;
        };
    }

    // A drag from outside the application: Qt gives it no source.
    bool enter(const QMimeData& data) {
        // The event keeps only a pointer to data, so the caller's QMimeData must outlive this
        // call.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        return enter.isAccepted();
    }
    bool drop(const QMimeData& data) {
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &drop);
        return drop.isAccepted();
    }
};

std::unique_ptr<QMimeData> filesData(const QList<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

TEST(KeyView, FilesFromOutsideRingTheViewAndDropInOrder) {
    DropTarget target;
    // Neither path has to exist, as fromLocalFile only builds a URL. The list comparison at the
    // end is sensitive to order.
    const QList<QUrl> files{QUrl::fromLocalFile("/footage/day 1/A001.mov"), QUrl::fromLocalFile("/footage/B002")};
    const auto data = filesData(files);

    EXPECT_TRUE(target.enter(*data));
    EXPECT_TRUE(target.view.dropping);
    QDragLeaveEvent leave;
    QApplication::sendEvent(&target.view, &leave);
    EXPECT_FALSE(target.view.dropping);
    EXPECT_EQ(target.drops, 0);

    // The leave ended the first drag, so a new enter is needed before the drop.
    ASSERT_TRUE(target.enter(*data));
    EXPECT_TRUE(target.drop(*data));
    EXPECT_FALSE(target.view.dropping);
    EXPECT_EQ(target.drops, 1);
    EXPECT_EQ(target.dropped, files);
}

TEST(KeyView, DragsWithoutFilesAreRefusedWithoutARing) {
    DropTarget target;
    QMimeData words;
    words.setText("a harbour at dawn");
    // This data does hold a URL, but not one of a local file, so having URLs is not enough to be
    // accepted.
    const auto links = filesData({QUrl("https://example.com/clip.mov")});
    for (const QMimeData* data : {static_cast<const QMimeData*>(&words), static_cast<const QMimeData*>(links.get())}) {
        EXPECT_FALSE(target.enter(*data));
        EXPECT_FALSE(target.view.dropping);
        // Sent even though the enter was refused, so the drop has to be refused by itself.
        EXPECT_FALSE(target.drop(*data));
    }
    EXPECT_EQ(target.drops, 0);
}

TEST(KeyView, ADropWithNoHandlerStillSucceedsAndClearsTheRing) {
    DropTarget target;
    target.view.onDrop = nullptr;
    const auto data = filesData({QUrl::fromLocalFile("/footage/A001.mov")});
    ASSERT_TRUE(target.enter(*data));
    EXPECT_TRUE(target.drop(*data));
    EXPECT_FALSE(target.view.dropping);
}

TEST(KeyView, KeysNoHandlerTakesReachTheParent) {
    DropTarget target;
    std::vector<int> handled;
    std::vector<int> released;
    target.view.onKey = [&handled](const QKeyEvent& key) {
        if (key.key() != Qt::Key_J) return false;
        handled.push_back(key.key());
        return true;
    };
    target.view.onKeyUp = [&released](const QKeyEvent& key) {
        released.push_back(key.key());
        return true;
    };
    // keyClick sends a press and a release, so Q appears in released although onKey declined its
    // press.
    QTest::keyClick(&target.view, Qt::Key_J);
    QTest::keyClick(&target.view, Qt::Key_Q);
    EXPECT_EQ(handled, std::vector<int>{Qt::Key_J});
    EXPECT_EQ(target.parent.keys, std::vector<int>{Qt::Key_Q});
    EXPECT_EQ(released, (std::vector<int>{Qt::Key_J, Qt::Key_Q}));

    // Without handlers every key takes the default way, up to the parent.
    target.view.onKey = nullptr;
    QTest::keyClick(&target.view, Qt::Key_J);
    // The parent's list still holds the earlier Q, and J now follows it.
    EXPECT_EQ(target.parent.keys, (std::vector<int>{Qt::Key_Q, Qt::Key_J}));
}

TEST(KeyView, AKeyEquivalentIsTakenOnlyWhenItsHandlerUsesIt) {
    DropTarget target;
    target.view.onKeyEquivalent = [](const QKeyEvent& key) { return key.key() == Qt::Key_K; };
    for (const auto& [key, taken] : {std::pair{Qt::Key_K, true}, std::pair{Qt::Key_L, false}}) {
        QKeyEvent override(QEvent::ShortcutOverride, key, Qt::ControlModifier);
        // Key events start out accepted; without this, L would read as taken even if nothing
        // handled it.
        override.ignore();
        QApplication::sendEvent(&target.view, &override);
        EXPECT_EQ(override.isAccepted(), taken) << key;
    }
}

} // namespace
} // namespace tarnix
