#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <vector>

#include "app/english_locale.h"
#include "app/kit/elided_label.h"
#include "app/library/group_box.h"
#include "app/library/library_page.h"
#include "app/studio_on_thread.h"

namespace tarnix::testing {

// The label's whole text, as its tooltip and accessible name keep it.
inline QString textOf(QWidget* view) {
    if (auto* elided = dynamic_cast<ElidedLabel*>(view)) return elided->fullText();
    if (auto* label = dynamic_cast<QLabel*>(view)) return label->text();
    if (auto* button = dynamic_cast<QPushButton*>(view)) return button->text();
    return {};
}

// Our widgets carry no meta-object of their own, so findChildren cannot tell
// them from a plain widget.
template <class View>
std::vector<View*> viewsIn(const QWidget& root) {
    std::vector<View*> found;
    for (QWidget* child : root.findChildren<QWidget*>())
        if (auto* view = dynamic_cast<View*>(child)) found.push_back(view);
    return found;
}

// A library page over a real studio, filling a shown window.
struct LibraryPageTest : ::testing::Test {
    LibraryPageTest() {
        window.resize(900, 760);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        window.show();
    }

    // The page's boxes of that title, in their order.
    std::vector<GroupBox*> boxes(const QString& title) const {
        std::vector<GroupBox*> found;
        for (GroupBox* box : viewsIn<GroupBox>(*page))
            if (box->title->text() == title) found.push_back(box);
        return found;
    }

    English english;
    StudioOnThread service;
    QWidget window;
    LibraryPage* page = new LibraryPage(*service.link);
};

} // namespace tarnix::testing
