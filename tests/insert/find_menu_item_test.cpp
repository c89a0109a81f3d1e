/*
 * Checks findMenuItem against menu trees built in memory, and keyEquivalent against a table of
 * binding strings. The trees are made of FakeElement nodes, which answer the attribute names the
 * search reads, so no toolkit or accessibility bus takes part. A node can log the reads of its key
 * character in a list shared with other nodes, which makes the order of the search visible as well
 * as its result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "insert/accessible_element.h"
#include "insert/atspi_element.h"

namespace tarnix {
namespace {

// A menu tree as the accessibility interface shows it, with each read
// counted.
struct FakeElement : AccessibleElement {
    std::string label;
    AXValue character;
    AXValue modifiers;
    std::vector<ElementRef> children;
    ElementRef menuBar;
    std::vector<std::string>* visited = nullptr;

    // A name not listed here gives an empty value, as an element without that attribute would.
    // Reading the key character is what gets logged, so the log shows which items were examined
    // and in what order.
    AXValue attribute(const std::string& name) const override {
        if (name == "AXMenuBar") return menuBar ? AXValue(menuBar) : AXValue();
        if (name == "AXMenuItemCmdChar") {
            if (visited != nullptr) visited->push_back(label);
            return character;
        }
        if (name == "AXMenuItemCmdModifiers") return modifiers;
        if (name == "AXChildren") return children;
        return {};
    }
    bool performAction(const std::string&) override { return false; }
};

std::shared_ptr<FakeElement> item(std::string label, AXValue character = {}, AXValue modifiers = {},
                                  std::vector<ElementRef> children = {}) {
    auto made = std::make_shared<FakeElement>();
    made->label = std::move(label);
    made->character = std::move(character);
    made->modifiers = std::move(modifiers);
    made->children = std::move(children);
    return made;
}

// The cast is unchecked: it holds because the trees here are built by item() alone. A null
// element, which is how the search reports no match, reads as "none".
std::string labelOf(const ElementRef& element) {
    return element ? static_cast<FakeElement&>(*element).label : std::string("none");
}

TEST(FindMenuItem, TakesTheFirstMatchBreadthFirst) {
    // A deep match in the first menu comes after a shallow one in the last.
    auto deep = item("deep paste", std::string("v"), 0L);
    auto shallow = item("shallow paste", std::string("v"), 0L);
    auto sub = item("submenu", {}, {}, {deep});
    auto first = item("File", {}, {}, {item("popup", {}, {}, {sub})});
    auto last = item("Edit", {}, {}, {item("popup", {}, {}, {shallow})});
    std::vector<std::string> visited;
    FakeElement application;
    application.menuBar = item("bar", {}, {}, {first, last});
    // The bar and the two popups get no log, so they don't appear in the expected list even if the
    // search reads them.
    for (auto* element : {deep.get(), shallow.get(), sub.get(), first.get(), last.get()}) element->visited = &visited;
    EXPECT_EQ(labelOf(findMenuItem(application, "v", 0)), "shallow paste");
    // The bar's items, then their menus' items; the submenu never opened.
    EXPECT_EQ(visited, (std::vector<std::string>{"File", "Edit", "submenu", "shallow paste"}));
}

TEST(FindMenuItem, MatchesTheKeyInAnyCaseAndOnlyTheExactMask) {
    struct Case {
        AXValue character;
        AXValue modifiers;
        std::string key;
        long mask;
        bool found;
    };
    // A mask must be a number equal to the one asked for: 2 is refused where 10 is wanted, though
    // its one bit is also set in 10. The text "0" is refused where the number 0 would match.
    const Case cases[] = {
        {std::string("V"), 0L, "v", 0, true}, // a capital V is the key v
        {std::string("v"), 10L, "v", 10, true}, // Alt+V without Ctrl: connect
        {std::string("v"), 2L, "v", 10, false}, // Ctrl+Alt+V is not connect
        {std::string("v"), 0L, "v", 10, false}, //
        {std::string("2"), 0L, "2", 0, true}, //
        {std::string("b"), 0L, "v", 0, false}, //
        {std::string("v"), AXValue(), "v", 0, false}, // no readable mask
        {std::string("v"), std::string("0"), "v", 0, false},
        {AXValue(), 0L, "v", 0, false},
    };
    for (const Case& c : cases) {
        FakeElement application;
        application.menuBar = item("bar", {}, {}, {item("item", c.character, c.modifiers)});
        EXPECT_EQ(findMenuItem(application, c.key, c.mask) != nullptr, c.found)
            << c.key << " " << c.mask << " " << c.modifiers.index();
    }
}

TEST(FindMenuItem, PassesAnItemWithNoReadableMaskAndSearchesItsChildren) {
    auto inner = item("inner paste", std::string("v"), 0L);
    // Key and place would make this the first match; the empty mask alone passes it over, and the
    // search goes on below it.
    auto unreadable = item("unreadable", std::string("v"), AXValue(), {inner});
    FakeElement application;
    application.menuBar = item("bar", {}, {}, {unreadable});
    EXPECT_EQ(labelOf(findMenuItem(application, "v", 0)), "inner paste");
    // A match ends the search without opening its children.
    auto outer = item("outer paste", std::string("v"), 0L, {item("child paste", std::string("v"), 0L)});
    application.menuBar = item("bar", {}, {}, {outer});
    EXPECT_EQ(labelOf(findMenuItem(application, "v", 0)), "outer paste");
}

TEST(FindMenuItem, FindsNothingWithoutAMenuBar) {
    // With a null menuBar the attribute comes back empty instead of holding a null element, and
    // the search must take that as no match.
    const FakeElement application;
    EXPECT_EQ(findMenuItem(application, "v", 0), nullptr);
}

TEST(KeyEquivalent, ReadsTheKeyBindingsToolkitsShow) {
    struct Case {
        std::string binding;
        std::optional<std::string> key;
        std::optional<long> mask;
    };
    // The mask starts at 0 for a binding with Ctrl and at 8 without it; Shift adds 1, Alt 2 and
    // Meta 4. So Alt+V is 8 + 2 = 10 and Meta+V is 8 + 4 = 12, while Ctrl+Alt+V is 2. An unknown
    // modifier such as Hyper leaves the key readable but gives no mask, so the item can't be taken
    // for a plain V. The last plus of Ctrl++ is the key, and letters come out in lower case.
    const Case cases[] = {
        {"Ctrl+V", "v", 0},
        {"Alt+V", "v", 10},
        {"Ctrl+Alt+V", "v", 2},
        {"Ctrl+2", "2", 0},
        {"Ctrl+Shift+D", "d", 1},
        {"Meta+V", "v", 12},
        {"V", "v", 8},
        {"Ctrl++", "+", 0},
        {"", std::nullopt, std::nullopt},
        {"Hyper+V", "v", std::nullopt},
        {"Ctrl+F5", "f5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binding);
        const KeyEquivalent read = keyEquivalent(c.binding);
        EXPECT_EQ(read.key, c.key);
        EXPECT_EQ(read.mask, c.mask);
    }
}

} // namespace
} // namespace tarnix
