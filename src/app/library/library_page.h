#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/link/studio_link.h"
#include "app/pieces/speech_language_host.h"
#include "core/indexing/speech_language_setting.h"
#include "domain/base/id.h"
#include "domain/footage/drive.h"
#include "domain/projects/project.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tarnix {

enum class Area;
class DayStripView;
class IndexingPage;
class SpeechLanguageMenu;
class SpeechPopButton;
class StatusLine;
struct ShootSpan;
struct Stack;
struct StudioSummary;

// The right-hand page of the library area. It shows one content at a time
// (the studio overview, a project, a drive, the indexing queue, an empty
// state, or a page the library hands it) and
// reads what it shows afresh each time: nothing is kept between two
// showings, and showing anything else drops a load still under way. Hosts
// its speech menus, which it outlives. On the GUI thread.
class LibraryPage final : public QWidget, private SpeechLanguageHost {
public:
    explicit LibraryPage(StudioLink& studio, QWidget* parent = nullptr);
    ~LibraryPage() override;

    StudioLink& studio;
    // The content of the studio, project and drive pages, top down.
    QVBoxLayout* const stack;
    // The menus behind the speech controls on the page, kept as long as
    // their controls.
    std::vector<std::shared_ptr<SpeechLanguageMenu>> speechMenus;
    std::optional<ProjectID> shownProject;
    // Open that project in that area of the main window.
    std::function<void(ProjectID, Area)> onOpen;
    std::function<void()> onShowIndexing;
    std::function<void(ProjectID, const QString& query)> onSearch;
    // Files dropped on an empty state, for no particular project.
    std::function<void(const QList<QUrl>&)> onDropMedia;
    QScrollArea* const scroll;
    QPointer<QWidget> hosted;
    std::optional<Drive> shownDrive;
    // Hidden but while the library shows its indexing destination.
    IndexingPage& indexing;

    // Drops the load under way, a hosted page, the speech menus and every
    // view of the stack; shownProject is the caller's.
    void clear();
    // The page shows the controller's view alone until the next content;
    // hosting the view it shows already changes nothing.
    void host(QWidget& controller);
    void showNoProjects();
    void showNoMatch();
    // Reads the studio's summary, then its speech language, and shows the
    // overview; a summary that cannot be read leaves the page empty.
    void showStudio();

    // The button of the speech language, for the studio or a project, made
    // from the setting just read (none when it could not be read).
    SpeechPopButton* speechControl(std::optional<ProjectID> project,
                                   const std::optional<SpeechLanguageSetting>& setting);

    // The project's name with the ways into the main window, its facts,
    // its day, its footage and its story; a project no longer in the studio
    // leaves the page empty.
    void showProject(ProjectID project);
    // The drive's state, what it holds and the actions that fit it.
    void showDrive(VolumeID volume);

    // Reveals the studio's folder in the file manager.
    void showStudioInFinder();
    // Says something of the studio under its buttons, while the page shows
    // the studio; nothing otherwise.
    void showStudioStatus(const QString& text);
    void openInCull();
    void openInStory();
    void openIndexing();
    void showDriveInFinder();
    // An eject that fails says why in a modal alert; the page stays as it is.
    void ejectDrive();

private:
    QWidget* questionWindow() override;
    // A changed language shows its level's page again.
    void speechLanguageChanged(std::optional<ProjectID> level, const std::optional<Reindexed>& requeued) override;

    void append(QWidget* view, int gapAfter = 18);
    void buildOverview(const StudioSummary& summary, const std::filesystem::path& folder,
                       const std::optional<SpeechLanguageSetting>& speech);
    void showEmpty(bool firstRun);
    struct ProjectRead;
    void buildProject(const ProjectRead& read, ProjectID project);
    // The blocks of a project's page, top to bottom.
    void appendProjectHeader(const Project& project);
    void appendProjectFacts(const ProjectSummary& summary, const std::optional<ShootSpan>& span);
    void appendDay(ProjectID project, const std::optional<ShootSpan>& span);
    void appendFootage(const ProjectRead& read, ProjectID project, const ProjectSummary& summary);
    void appendStory(const std::vector<Stack>& stacks, ProjectID project);
    void fillDay(ProjectID project, DayStripView& strip, QLabel* note);
    void addStory(const QString& text);
    void buildDrive(const Drive& drive, const std::vector<Project>& projects);

    // Receives the current load's answers; replacing it drops them.
    std::unique_ptr<QObject> reading_;
    int gap_ = 0;
    std::filesystem::path folder_;
    // On the studio's page only.
    QPointer<StatusLine> studioStatus_;
};

// The title of a speech control: the level's own language, else for the
// studio "Automatic", else for a project "Studio Default (French (France))".
QString speechTitle(bool forProject, const std::optional<SpeechLanguageSetting>& setting);
// "Automatic" for "auto", else the locale's name for the identifier, else
// the identifier.
QString speechDisplayName(const std::string& identifier);

// The length of a span of footage: the day itself when it lies in one
// calendar day, else the two days as an interval.
QString spanText(Date start, Date end);
// "1 stack · 1 select · 0:12", "2 stacks · 0 selects", "No stack yet".
QString storyText(std::int64_t stacks, std::int64_t selects, double seconds);
// A borderless button reading the title, a chevron after it.
QPushButton* linkButton(const QString& title, std::function<void()> action);

// Decimal sizes: KB and MB below 1 GB, then GB below 1 TB, then TB.
QString byteSizeText(std::int64_t bytes);
// "1 project", "0 projects", "1,204 clips" in the locale's digits.
QString countText(std::int64_t count, const QString& word);

} // namespace tarnix
