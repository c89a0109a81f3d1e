#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/kit/system_symbols.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

// The symbol names the windows ask for, each with the first place that
// asks, read from their sources: the names passed to the kit's symbol
// calls, held in constants named for symbols, given to chips, sidebar rows
// and settings panes, put first in tables of looks, or answered by
// functions named for symbols.
std::map<std::string, std::string> symbolsTheWindowsName() {
    static const std::regex calls[] = {
        std::regex(R"re((?:systemSymbol|hasSystemSymbol|toolbarSymbol|setGlyph)\("([^"]+)")re"),
        std::regex(R"re(Symbol\[\] = "([^"]+)")re"),
        std::regex(R"re(Chip\([^,]+, (?:std::string\()?"([^"]+)")re"),
        std::regex(R"re(makeNode\([^,]+, "([^"]+)")re"),
        std::regex(R"re(addPane\("[^"]*", "([^"]+)")re"),
        std::regex(R"re(return \{"([a-z][a-z0-9.]*)", (?:&Theme::|"[A-Z][a-z]+ ))re"),
    };
    static const std::regex symbolFunction(R"re(^\S.*Symbol\(.*\) (const )?\{$)re");
    static const std::regex answered(R"re("([a-z][a-z0-9.]*)")re");
    const fs::path app = fs::path(TARNIX_SOURCE_RESOURCES).parent_path() / "src" / "app";
    std::map<std::string, std::string> names;
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(app)) {
        const fs::path path = file.path();
        if (path.extension() != ".cpp" && path.extension() != ".h") continue;
        std::ifstream source(path);
        bool inSymbolFunction = false;
        int number = 0;
        for (std::string line; std::getline(source, line);) {
            ++number;
            const std::string where = path.lexically_relative(app).string() + ":" + std::to_string(number);
            if (std::regex_match(line, symbolFunction)) inSymbolFunction = true;
            if (line.starts_with("}")) inSymbolFunction = false;
            for (const std::regex& call : calls)
                for (std::sregex_iterator it(line.begin(), line.end(), call), end; it != end; ++it)
                    names.try_emplace((*it)[1], where);
            if (inSymbolFunction && line.find("return ") != std::string::npos)
                for (std::sregex_iterator it(line.begin(), line.end(), answered), end; it != end; ++it)
                    names.try_emplace((*it)[1], where);
        }
    }
    return names;
}

bool drawsSomething(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) return true;
    return false;
}

// A name the kit lacks leaves a transparent square where a button, a row
// or a mark should show its picture.
TEST(SystemSymbols, EverySymbolTheWindowsNameIsDrawn) {
    const std::map<std::string, std::string> names = symbolsTheWindowsName();
    // One name of each way of naming, so that the reading itself is known
    // to work.
    for (const char* known : {"chevron.left", "eject", "xmark", "cylinder", "hand.raised", "hourglass", "circle.fill"})
        ASSERT_TRUE(names.contains(known)) << known;
    for (const auto& [name, where] : names) {
        EXPECT_TRUE(hasSystemSymbol(name)) << name << " at " << where;
        EXPECT_TRUE(drawsSomething(systemSymbol(name, 16, Qt::black))) << name << " at " << where;
    }
}

TEST(SystemSymbols, AnUnknownNameKeepsItsPlaceEmpty) {
    const QPixmap unknown = systemSymbol("no.such.symbol", 14, Qt::black);
    EXPECT_EQ(unknown.size() / unknown.devicePixelRatio(), QSize(14, 14));
    EXPECT_FALSE(drawsSomething(unknown));
    EXPECT_FALSE(hasSystemSymbol("no.such.symbol"));
}

} // namespace
} // namespace tarnix
