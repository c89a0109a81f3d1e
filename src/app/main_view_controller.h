#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <string_view>

#include "app/shell/responder_chain.h"
#include "app/studio_link.h"

namespace tarnix {

enum class Area;

// How the cull area shows the project, in the order of the toolbar's
// browse control.
enum class Browse { results, day, groups, people, words, best };
inline constexpr std::array<Browse, 6> allBrowseModes{Browse::results, Browse::day,   Browse::groups,
                                                      Browse::people,  Browse::words, Browse::best};
std::string_view toText(Browse browse);

// The unit search results are shown in.
enum class ResultUnit { moments, clips };
inline constexpr std::array<ResultUnit, 2> allResultUnits{ResultUnit::moments, ResultUnit::clips};

// The cull and story work area of a main window. It holds the window's
// browse mode and result unit; the query row, results, viewer and drawer
// come into it with their own pieces of the window, and until then it is the
// bare work area. Answers the View menu's browse and result-unit items.
class MainViewController final : public QWidget, public Responder {
public:
    explicit MainViewController(StudioLink& studio, QWidget* parent = nullptr);

    StudioLink& studio;

    bool storyMode() const { return storyMode_; }
    // The story area lays the same work area out around the coverage sheet.
    void setStoryMode(bool story);

    Browse browse() const { return browse_; }
    void setBrowse(Browse browse);
    ResultUnit resultUnit() const { return resultUnit_; }
    void setResultUnit(ResultUnit unit);

    // Installed by the window: the project's title and subtitle, a wish to
    // show another area, and changes of the browse mode and result unit.
    std::function<void(const QString& title, const QString& subtitle)> onTitle;
    std::function<void(Area)> onWantsArea;
    std::function<void(Browse)> onBrowseChanged;
    std::function<void(ResultUnit)> onResultUnitChanged;

    bool answers(std::string_view selector) const override;
    bool validate(std::string_view selector, QAction& item) override;
    void perform(std::string_view selector, QAction& item) override;

private:
    bool storyMode_ = false;
    Browse browse_ = Browse::results;
    ResultUnit resultUnit_ = ResultUnit::moments;
};

} // namespace tarnix
