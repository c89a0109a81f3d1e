#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>

#include "app/browse/browse_box.h"

namespace tarnix {
namespace {

struct Box {
    QWidget host;
    QLabel* grid = new QLabel("grid");
    QLabel* groups = new QLabel("groups");
    QLabel* header = new QLabel("header");
    QLabel* other = new QLabel("other", &host);
    BrowseBox* box = new BrowseBox(*grid, &host);

    Box() {
        header->setParent(&host);
        box->addBody(*groups);
        box->resize(400, 300);
        host.show();
    }
};

TEST(BrowseBox, ShowsOneBodyUnderAtMostOneHeader) {
    Box shown;
    BrowseBox& box = *shown.box;
    // The first body shows, a later one starts hidden.
    EXPECT_TRUE(shown.grid->isVisible());
    EXPECT_FALSE(shown.groups->isVisible());
    EXPECT_EQ(box.headerGap(), 0);

    box.show(shown.groups, shown.header);
    EXPECT_FALSE(shown.grid->isVisible());
    EXPECT_TRUE(shown.groups->isVisible());
    EXPECT_EQ(box.headerView(), shown.header);
    EXPECT_TRUE(shown.header->isVisible());
    EXPECT_EQ(box.headerGap(), 12);

    // The same header again is not added twice.
    box.show(shown.grid, shown.header);
    EXPECT_EQ(box.header->layout()->count(), 1);
    EXPECT_TRUE(shown.grid->isVisible());

    // No header: the old one leaves the row and the gap closes.
    box.show(shown.grid, nullptr);
    EXPECT_EQ(box.header->layout()->count(), 0);
    EXPECT_EQ(box.headerView(), nullptr);
    EXPECT_FALSE(shown.header->isVisible());
    EXPECT_EQ(box.headerGap(), 0);

    // A view that is no body hides every body.
    box.show(shown.other, nullptr);
    EXPECT_FALSE(shown.grid->isVisible());
    EXPECT_FALSE(shown.groups->isVisible());
}

} // namespace
} // namespace tarnix
