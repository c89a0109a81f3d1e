/*
 * Fills one scrolling column with blocks for the studio, a project or a drive, or puts another
 * widget in its place. Showing something goes through clear() first, which drops the receiver of
 * the load under way and empties the column. The studio, project and drive pages then make a new
 * receiver, read plain values through the studio link and hand them to a build function that
 * appends blocks top down. A project's day and story need further readings, so they fill in after
 * the rest of its page. The free functions at the top turn counts, sizes, spans and speech
 * settings into the texts those blocks show.
 */
#include "app/library/library_page.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "app/kit/alert.h"
#include "app/kit/area.h"
#include "app/kit/elided_label.h"
#include "app/kit/file_manager.h"
#include "app/kit/library_readings.h"
#include "app/kit/locale_text.h"
#include "app/kit/picture_image.h"
#include "app/kit/responder_chain.h"
#include "app/kit/status_line.h"
#include "app/kit/style_colours.h"
#include "app/kit/system_symbols.h"
#include "app/kit/theme.h"
#include "app/library/day_strip_view.h"
#include "app/library/drive_eject.h"
#include "app/library/duration_text.h"
#include "app/library/group_box.h"
#include "app/library/indexing_page.h"
#include "app/library/library_flipped_view.h"
#include "app/library/speech_pop_button.h"
#include "app/library/studio_files.h"
#include "app/pieces/empty_state_view.h"
#include "app/pieces/speech_language_menu.h"
#include "core/coverage/project_moments.h"
#include "core/footage/clip_pictures.h"
#include "core/footage/drive_listing.h"
#include "core/footage/existing_footage.h"
#include "core/indexing/indexing_report.h"
#include "core/stacks/stack_commands.h"
#include "core/studio/backups.h"
#include "core/studio/project_commands.h"
#include "core/studio/studio_location.h"
#include "domain/base/user_calendar.h"
#include "domain/coverage/day_plan.h"
#include "domain/projects/studio_summary.h"
#include "media/speech_language.h"

namespace tarnix {

namespace {

// Elides in the middle, so a long list of drives or a long status keeps both its beginning and its
// end in a narrow box.
QLabel* valueLabel(const QString& text) {
    auto* label = new ElidedLabel(text, Qt::ElideMiddle);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(colourStyle(Theme::secondary().resolve()));
    return label;
}

QFont titleFont() {
    QFont font = Theme::bodyFont();
    font.setPointSizeF(26);
    font.setBold(true);
    return font;
}

// Plain text is forced because a QLabel otherwise guesses the format, and a text that looks like
// markup would be rendered as such.
QLabel* secondaryLine(const QString& text) {
    auto* line = new QLabel(text);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setStyleSheet(colourStyle(Theme::secondary().resolve()));
    return line;
}

} // namespace

// Days are compared in local time, not by elapsed hours: a span from 23:50 to 00:10 covers twenty
// minutes but reads as two days, while one from 00:10 to 23:50 reads as a single day.
QString spanText(Date start, Date end) {
    const QLocale locale;
    const QDate first = localDateTime(start).date();
    const QDate last = localDateTime(end).date();
    if (first == last) return locale.toString(first, QLocale::LongFormat);
    return locale.toString(first, "MMM d, yyyy") + " – " + locale.toString(last, "MMM d, yyyy");
}

QString storyText(std::int64_t stacks, std::int64_t selects, double seconds) {
    if (stacks == 0) return "No stack yet";
    QString text = localeCount(stacks) + (stacks == 1 ? " stack" : " stacks") + " · " + localeCount(selects) +
                   (selects == 1 ? " select" : " selects");
    // Without selects there is no footage to add up, so the length is left out rather than shown
    // as zero.
    if (selects > 0) text += " · " + QString::fromStdString(formatDuration(seconds));
    return text;
}

// The action is called without a check, so it must not be empty. The button has no parent until
// the layout it is put in takes it.
QPushButton* linkButton(const QString& title, std::function<void()> action) {
    auto* button = new QPushButton(title);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(QIcon(systemSymbol("chevron.right", 12, Theme::secondary().resolve())));
    button->setIconSize(QSize(12, 12));
    // The chevron follows the title.
    button->setLayoutDirection(Qt::RightToLeft);
    button->setStyleSheet(colourStyle(Theme::secondary().resolve()) + " border: none; padding: 0;");
    // With no title there is only the chevron, which a screen reader could not name.
    if (title.isEmpty()) button->setAccessibleName("Open");
    // The lambda drops the checked flag that clicked carries, and using the button as context ends
    // the connection with it.
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

QString speechDisplayName(const std::string& identifier) {
    if (identifier == SpeechLanguage::autoLanguage) return "Automatic";
    return QString::fromStdString(SpeechLanguage::displayName(identifier));
}

// The cases go from the most specific down. A project whose setting could not be read falls
// through to the automatic language and reads "Studio Default (Automatic)"; the studio in the same
// case reads just "Automatic".
QString speechTitle(bool forProject, const std::optional<SpeechLanguageSetting>& setting) {
    if (setting && setting->own) return speechDisplayName(*setting->own);
    if (!forProject) return "Automatic";
    const std::string effective = setting ? setting->effective : std::string(SpeechLanguage::autoLanguage);
    return "Studio Default (" + speechDisplayName(effective) + ")";
}

// The unit is chosen from the raw byte count before rounding. In an English locale 2,340,000 bytes
// is 2.34 MB and reads "2.3 MB", and 1,500,000,000 bytes reads "1.5 GB".
QString byteSizeText(std::int64_t bytes) {
    struct Unit {
        const char* name;
        double size;
        int decimals;
    };
    static constexpr Unit kilobytes{"KB", 1e3, 0}, megabytes{"MB", 1e6, 1}, gigabytes{"GB", 1e9, 2},
        terabytes{"TB", 1e12, 2};
    // Zero and negative counts end here, so the floor of 1 KB below applies only to sizes that
    // really hold something.
    if (bytes <= 0) return "Zero KB";
    const Unit& unit = bytes >= 1'000'000'000'000 ? terabytes
                       : bytes >= 1'000'000'000   ? gigabytes
                       : bytes >= 1'000'000       ? megabytes
                                                  : kilobytes;
    // Kilobytes have no decimals, so a small file would round to "0 KB". The floor lifts it: 400
    // bytes is 0.4 KB and reads "1 KB". The other units start at 1 and need no floor.
    const double value = std::max(static_cast<double>(bytes) / unit.size, unit.decimals == 0 ? 1.0 : 0.0);
    const QLocale locale;
    QString number = locale.toString(value, 'f', unit.decimals);
    // "1.50 GB" reads "1.5 GB" and "1.00 GB" reads "1 GB".
    if (unit.decimals > 0) {
        // Trimming stops at the decimal point, so zeros of the whole part survive: "20.0" loses
        // one zero, then the point, and stays "20". It runs only for units with decimals, since
        // "100" KB would otherwise shrink to "1". Digits and point come from the same locale that
        // formatted the number.
        const QString point = locale.decimalPoint();
        while (number.endsWith(locale.zeroDigit())) number.chop(1);
        if (number.endsWith(point)) number.chop(point.size());
    }
    return number + " " + unit.name;
}

// The plural is made by adding an "s", so the word must be a singular that forms its plural that
// way.
QString countText(std::int64_t count, const QString& word) {
    return localeCount(count) + " " + word + (count == 1 ? "" : "s");
}

// The indexing page is held by reference but owned through its Qt parent, this page. The scroll
// area and the indexing page share the root layout, and visibility decides which of them is seen.
LibraryPage::LibraryPage(StudioLink& studio, QWidget* parent)
    : QWidget(parent), studio(studio), stack(new QVBoxLayout), scroll(new QScrollArea(this)),
      indexing(*new IndexingPage(studio, this)) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(scroll);
    root->addWidget(&indexing);
    indexing.hide();
    // The page's own callbacks are looked up when the search happens, not now, so the library may
    // set them after construction. The guarded pointer covers a call that comes when the page is
    // gone.
    indexing.onSearch = [page = QPointer(this)](ProjectID project, const QString& query) {
        if (page && page->onSearch) page->onSearch(project, query);
    };
    indexing.onDropMedia = [page = QPointer(this)](const QList<QUrl>& files) {
        if (page && page->onDropMedia) page->onDropMedia(files);
    };

    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The document takes the viewport's width, which lets labels wrap or elide, as there is no
    // horizontal scroll bar to reach anything wider.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);

    auto* document = new LibraryFlippedView;
    document->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(document);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(0);
    stack->setSpacing(0);
    // The stack has no parent until this point; from here on the document's column owns it.
    column->addLayout(stack);
    // Takes up the spare height below the stack, so a short page stays at the top instead of
    // spreading its blocks out.
    column->addStretch(1);
    scroll->setWidget(document);
}

LibraryPage::~LibraryPage() {
    // Before the views go: a menu's question may still name this window.
    speechMenus.clear();
}

void LibraryPage::clear() {
    // The receiver goes first, so that no answer of the old load can append to the page being
    // emptied.
    reading_.reset();
    if (hosted) {
        hosted->hide();
        layout()->removeWidget(hosted);
        // The hosted widget belongs to whoever handed it in. Without this it would remain a child
        // and be deleted along with the page.
        hosted->setParent(nullptr);
    }
    hosted = nullptr;
    indexing.stop();
    indexing.hide();
    scroll->show();
    speechMenus.clear();
    // A layout item does not own its widget, so both are deleted. For the spacers between blocks
    // widget() is null, and deleting null does nothing.
    while (QLayoutItem* item = stack->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    gap_ = 0;
}

// The gap is chosen by the view above it but inserted only when another view follows, so nothing
// trails the last block. A title appended with 4 puts the next view 4 pixels below it; that view
// then leaves the default 18 unless it says otherwise.
void LibraryPage::append(QWidget* view, int gapAfter) {
    if (stack->count() > 0) stack->addSpacing(gap_);
    stack->addWidget(view);
    gap_ = gapAfter;
}

void LibraryPage::host(QWidget& controller) {
    // The page shown again, as every projects change shows it, stays as it
    // is: taken out and put back, it would lose the keyboard.
    if (hosted == &controller) return;
    clear();
    shownProject.reset();
    // Must come after clear(), which shows the scroll area again.
    scroll->hide();
    controller.setParent(this);
    layout()->addWidget(&controller);
    // Changing the parent hides a widget in Qt, so it has to be shown explicitly.
    controller.show();
    hosted = &controller;
}

void LibraryPage::showNoProjects() { showEmpty(true); }

void LibraryPage::showNoMatch() { showEmpty(false); }

// The first run offers a way to add footage by choosing a folder or dropping files, while a search
// without a match gets only its message.
void LibraryPage::showEmpty(bool firstRun) {
    clear();
    shownProject.reset();
    auto* empty = new EmptyStateView;
    empty->setFixedHeight(352);
    if (firstRun) {
        empty->setState(EmptyStateView::FirstRun{});
        // Sent by name up the responder chain, so the page needs no callback of its own for it.
        empty->onChooseFolder = [] { ResponderChain::sendAction("addMedia"); };
        empty->onDrop = [this](const QList<QUrl>& files) {
            if (onDropMedia) onDropMedia(files);
        };
    } else {
        empty->setState(EmptyStateView::Message{"No projects match"});
    }
    append(empty);
}

void LibraryPage::showStudio() {
    clear();
    shownProject.reset();
    // Each load gets its own receiver, so destroying it cancels exactly that load's answers.
    reading_ = std::make_unique<QObject>();
    QObject& reading = *reading_;
    struct Read {
        StudioSummary summary;
        std::filesystem::path folder;
    };
    // Two readings in a row. The language is asked for only once the summary is there, and its
    // failure still builds the overview, with the speech control reading "Automatic".
    studio.read(
        reading,
        [](Studio& studio) {
            return Read{studioSummary(studio), folder(studio)};
        },
        [this, &reading](Read read) {
            // A clear since drops the receiver, and this answer with it.
            studio.read(
                reading, [](Studio& studio) { return speechLanguage(studio, std::nullopt); },
                [this, read](SpeechLanguageSetting speech) { buildOverview(read.summary, read.folder, speech); },
                [this, read](const QString&) { buildOverview(read.summary, read.folder, std::nullopt); });
        },
        // The page stays empty.
        [](const QString&) {});
}

void LibraryPage::buildOverview(const StudioSummary& summary, const std::filesystem::path& folder,
                                const std::optional<SpeechLanguageSetting>& speech) {
    // Kept for showStudioInFinder(), which runs on a later click when the reading is gone.
    folder_ = folder;
    auto* title = new ElidedLabel(QString::fromStdString(summary.name), Qt::ElideRight);
    title->setFont(titleFont());
    title->setObjectName("studioName");
    append(title, 4);
    stack->setAlignment(title, Qt::AlignLeft);

    auto* path = new ElidedLabel(QString::fromStdString(folder.string()), Qt::ElideMiddle);
    path->setObjectName("studioFolder");
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setStyleSheet(colourStyle(Theme::secondary().resolve()));
    append(path);
    stack->setAlignment(path, Qt::AlignLeft);

    // Only the first button carries a callback of this page; the other two pass an empty one.
    QWidget* buttons = buttonRow({{"Show in File Manager", "showStudioInFinder", [this] { showStudioInFinder(); }},
                                  {"Back Up Now…", "backUpStudio", {}},
                                  {"Move…", "moveStudio", {}}});
    append(buttons, 6);
    stack->setAlignment(buttons, Qt::AlignLeft);
    // Placed now and hidden, so a later status appears under the buttons without moving the order
    // of blocks. clear() deletes it, which sets the guarded pointer to null and turns
    // showStudioStatus() into a no-op elsewhere.
    studioStatus_ = new StatusLine;
    studioStatus_->setObjectName("studioStatus");
    studioStatus_->setStyleSheet(colourStyle(Theme::secondary().resolve()));
    studioStatus_->hide();
    append(studioStatus_, 12);

    std::vector<GroupBox::Row> sizes{{"Footage", valueLabel(byteSizeText(summary.footageBytes))},
                                     {"Index", valueLabel(byteSizeText(summary.databaseBytes))},
                                     {"Previews", valueLabel(byteSizeText(summary.previewBytes))}};
    if (summary.facesOn) sizes.push_back({"Faces", valueLabel(localeCount(summary.faces))});
    // The front entry is read as the latest backup, so the summary's list has to start with the
    // newest.
    const QString lastBackup =
        summary.backups.empty() ? QString("None") : StudioFiles::dateText(localDateTime(summary.backups.front()));
    sizes.push_back({"Last backup", valueLabel(lastBackup)});
    append(new GroupBox("Size", sizes));

    append(new GroupBox("Defaults", {{"Speech", speechControl(std::nullopt, speech)}}));

    auto* counts = new QLabel(QStringList{countText(summary.projects, "project"), countText(summary.clips, "clip"),
                                          countText(summary.shots, "shot"), countText(summary.notes, "note"),
                                          countText(summary.stacks, "stack")}
                                  .join(" · "));
    counts->setObjectName("studioCounts");
    counts->setTextFormat(Qt::PlainText);
    counts->setWordWrap(true);
    counts->setStyleSheet(colourStyle(Theme::secondary().resolve()));
    append(counts);
}

SpeechPopButton* LibraryPage::speechControl(std::optional<ProjectID> project,
                                            const std::optional<SpeechLanguageSetting>& setting) {
    // The host base is private, so only code inside this class may convert to it. Passing *this
    // straight to make_shared would attempt the conversion inside the library and fail to compile.
    SpeechLanguageHost& host = *this;
    auto languages = std::make_shared<SpeechLanguageMenu>(studio, project, host);
    speechMenus.push_back(languages);
    return new SpeechPopButton(speechTitle(project.has_value(), setting), std::move(languages));
}

QWidget* LibraryPage::questionWindow() { return window(); }

// The page is read again as a whole, so the control's title comes from the stored setting. No
// level means the studio's default changed.
void LibraryPage::speechLanguageChanged(std::optional<ProjectID> level, const std::optional<Reindexed>&) {
    if (level)
        showProject(*level);
    else
        showStudio();
}

// Everything the project page needs from one reading, held as values so that building it requires
// no access to the studio. The parts are read one by one, and a failed one stays empty without
// costing the others.
struct LibraryPage::ProjectRead {
    std::vector<Project> projects;
    std::unordered_map<ProjectID, ShootSpan> spans;
    std::unordered_map<ProjectID, ProjectSummary> summaries;
    std::vector<Drive> drives;
    std::vector<Stack> stacks;
    std::optional<SpeechLanguageSetting> speech;
    // The file names of the project's clips waiting for their file or drive.
    std::vector<std::string> offline;
    // Why every clip still to index waits, as the indexing bar says it.
    std::optional<std::string> waiting;
};

void LibraryPage::showProject(ProjectID project) {
    clear();
    shownProject = project;
    reading_ = std::make_unique<QObject>();
    studio.read(
        *reading_,
        [project](Studio& studio) {
            ProjectRead read;
            // If this list is empty the project cannot be found in it, and buildProject() leaves
            // the page blank.
            read.projects = emptyOnFailure([&] { return projects(studio); });
            read.spans = emptyOnFailure([&] { return shootSpans(studio); });
            read.summaries = emptyOnFailure([&] { return projectSummaries(studio); });
            read.drives = emptyOnFailure([&] { return drives(studio, false); });
            read.stacks = emptyOnFailure([&] { return stacks(studio, project); });
            // The optional is made inside the call, so a failed reading gives no setting at all
            // rather than a default one.
            read.speech =
                emptyOnFailure([&] { return std::optional<SpeechLanguageSetting>(speechLanguage(studio, project)); });
            // Qualified because the plain name would find the page's member of the same name, not
            // the function.
            const IndexingReport report = emptyOnFailure([&] { return tarnix::indexing(studio, project); });
            for (const IndexingClip& row : report.clips)
                if (row.group == IndexingGroup::offline) read.offline.push_back(row.filename);
            // While indexing is paused no reason for waiting is passed on.
            if (!report.paused) read.waiting = report.progress.waiting;
            return read;
        },
        [this, project](ProjectRead read) {
            // shownProject is public and can change without a clear, so the receiver alone does
            // not prove that this project is still wanted.
            if (shownProject != project) return;
            buildProject(read, project);
        });
}

void LibraryPage::buildProject(const ProjectRead& read, ProjectID id) {
    const auto found =
        std::find_if(read.projects.begin(), read.projects.end(), [&](const Project& each) { return each.id == id; });
    if (found == read.projects.end()) return;
    const auto summaryFound = read.summaries.find(id);
    // A project without a summary is shown with an empty one instead of being refused; only a
    // missing project stops the build.
    const ProjectSummary summary = summaryFound == read.summaries.end() ? ProjectSummary{} : summaryFound->second;
    const auto spanFound = read.spans.find(id);
    const std::optional<ShootSpan> span =
        spanFound == read.spans.end() ? std::nullopt : std::optional<ShootSpan>(spanFound->second);

    // The order of these calls is the order on the page. The story has to come last, because it
    // may append its box only when a later answer arrives.
    appendProjectHeader(*found);
    appendProjectFacts(summary, span);
    appendDay(id, span);
    appendFootage(read, id, summary);
    appendStory(read.stacks, id);
}

void LibraryPage::appendProjectHeader(const Project& project) {
    auto* header = new QWidget;
    header->setObjectName("projectHeader");
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* name = new ElidedLabel(QString::fromStdString(project.name), Qt::ElideRight);
    name->setFont(titleFont());
    name->setObjectName("projectName");
    row->addWidget(name, 0, Qt::AlignBaseline);
    row->addStretch(1);
    for (const auto& [title, area] : {std::pair{"Open in Story", Area::story}, std::pair{"Open in Cull", Area::cull}}) {
        auto* button = new QPushButton(title);
        // The buttons act on shownProject at the time of the click, through the same methods other
        // callers use, rather than on a copy of this project.
        QObject::connect(button, &QPushButton::clicked, this,
                         [this, area = area] { area == Area::story ? openInStory() : openInCull(); });
        row->addWidget(button, 0, Qt::AlignBaseline);
    }
    append(header, 4);
}

// Only the clip count is unconditional: a project with 12 clips but no known span, length or shots
// reads "12 clips".
void LibraryPage::appendProjectFacts(const ProjectSummary& summary, const std::optional<ShootSpan>& span) {
    QStringList facts;
    if (span) facts << spanText(span->start, span->end);
    if (summary.seconds > 0) facts << durationText(summary.seconds);
    facts << localeCount(summary.clips) + " clips";
    if (summary.shots > 0) facts << localeCount(summary.shots) + " shots";
    QLabel* factsLine = secondaryLine(facts.join(" · "));
    factsLine->setObjectName("projectFacts");
    append(factsLine);
}

// The note and the strip are appended hidden, which reserves their place above the footage box,
// since their content arrives after the blocks below have been built.
void LibraryPage::appendDay(ProjectID id, const std::optional<ShootSpan>& span) {
    QLabel* note = secondaryLine({});
    note->setObjectName("dayNote");
    note->hide();
    append(note);
    auto* strip = new DayStripView;
    strip->hide();
    strip->onChoose = [page = QPointer(this), id](const QString& key) {
        if (page && page->onSearch) page->onSearch(id, "chapter:" + key);
    };
    append(strip);
    // For a span within one local day the facts line already gives the date in full, so the note
    // is used only when the span crosses days and the strip's own day would be unclear.
    const bool noteTakesPart = span && localDateTime(span->start).date() != localDateTime(span->end).date();
    fillDay(id, *strip, noteTakesPart ? note : nullptr);
}

void LibraryPage::appendFootage(const ProjectRead& read, ProjectID id, const ProjectSummary& summary) {
    QStringList driveNames;
    for (const Drive& drive : read.drives)
        if (std::find(drive.projects.begin(), drive.projects.end(), id) != drive.projects.end())
            driveNames << QString::fromStdString(drive.name) + (drive.connected ? "" : ", not connected");
    std::vector<GroupBox::Row> footage{{"Drives", valueLabel(driveNames.isEmpty() ? "None" : driveNames.join(", "))}};
    // With 100 clips, 97 indexed and 3 pending, this reads "97 of 100"; with nothing pending or
    // failed, "All 100 clips".
    QString indexed = summary.failed > 0 || summary.pending > 0
                          ? localeCount(summary.indexed) + " of " + localeCount(summary.clips)
                          : "All " + localeCount(summary.clips) + " clips";
    // A single offline clip is named, several are only counted.
    if (read.offline.size() == 1)
        indexed += " \u00B7 " + QString::fromStdString(read.offline.front()) + " is offline";
    else if (read.offline.size() > 1)
        indexed += " \u00B7 " + localeCount(static_cast<std::int64_t>(read.offline.size())) + " clips are offline";
    // The general reason is added only if some pending clip is not explained by being offline.
    // With 5 pending and 2 offline, three others wait and the reason shows; with 2 pending and 2
    // offline it would add nothing.
    if (read.waiting && summary.pending > static_cast<std::int64_t>(read.offline.size()))
        indexed += " \u00B7 " + QString::fromStdString(*read.waiting);
    footage.push_back({"Indexed", valueLabel(indexed)});
    if (summary.failed >= 1)
        footage.push_back({"Failed", linkButton(QString::number(summary.failed) + " clips", [page = QPointer(this)] {
                               if (page) page->openIndexing();
                           })});
    footage.push_back({"Speech", speechControl(id, read.speech)});
    append(new GroupBox("Footage", footage));
}

void LibraryPage::appendStory(const std::vector<Stack>& stacks, ProjectID id) {
    if (stacks.empty()) {
        addStory(storyText(0, 0, 0));
        return;
    }
    // The identifiers are copied because the stacks belong to the project reading, which may be
    // gone by the time the work runs.
    std::vector<StackID> stackIDs;
    for (const Stack& stack : stacks) stackIDs.push_back(stack.id);
    struct Story {
        std::int64_t selects = 0;
        double seconds = 0;
    };
    const auto stackCount = static_cast<std::int64_t>(stackIDs.size());
    studio.call(
        *reading_,
        [stackIDs](Studio& studio) {
            // Adds up over all stacks. One stack with ranges from 0 to 5 and from 10 to 17 gives 2
            // selects and 5 + 7 = 12 seconds, shown as "1 stack · 2 selects · 0:12". A stack whose
            // ranges cannot be read adds nothing.
            Story story;
            for (StackID stack : stackIDs)
                for (const Range& range : emptyOnFailure([&] { return ranges(studio, stack); })) {
                    ++story.selects;
                    story.seconds += range.range.end - range.range.start;
                }
            return story;
        },
        [this, id, stackCount](Story story) {
            if (shownProject != id) return;
            addStory(storyText(stackCount, story.selects, story.seconds));
        });
}

void LibraryPage::addStory(const QString& text) {
    QLabel* value = valueLabel(text);
    value->setObjectName("storyStacks");
    append(new GroupBox("Story", {{"Stacks", value}}));
}

void LibraryPage::fillDay(ProjectID project, DayStripView& strip, QLabel* note) {
    // The page itself is the receiver here, so a clear does not drop this answer. The checks on
    // the strip and shownProject do that job instead.
    studio.call(
        *this,
        [project](Studio& studio) -> std::optional<std::vector<DayStripView::Part>> {
            const std::vector<Chapter> found = chapters(studio, project);
            const std::vector<Clip> clips = clipsIn(studio, project);
            const std::optional<std::vector<DayPlan::Part>> plan =
                DayPlan::plan(found, clips, 4, UserCalendar::current());
            if (!plan) return std::nullopt;
            // Points into the clips above, which stay unchanged until this lambda returns. The
            // parts handed back hold their own strings and images.
            std::unordered_map<ClipID, const Clip*> byID;
            for (const Clip& clip : clips) byID.emplace(clip.id, &clip);
            std::vector<DayStripView::Part> parts;
            for (const DayPlan::Part& planned : *plan) {
                DayStripView::Part part{QString::fromStdString(planned.chapter.key),
                                        QString::fromStdString(planned.chapter.name),
                                        QString::fromStdString(planned.label),
                                        planned.start,
                                        planned.end,
                                        {}};
                for (ClipID id : planned.clips) {
                    // A planned clip that is not in the list is skipped and leaves no slot in the
                    // strip.
                    const auto clip = byID.find(id);
                    if (clip == byID.end()) continue;
                    // The frame is taken a third of the way in: a clip of duration 12 is read at
                    // 4.
                    const std::optional<Picture> frame = picture(studio, *clip->second, clip->second->duration / 3);
                    // A clip without a picture still gets an empty entry, so the frames keep their
                    // number and order.
                    part.frames.push_back(frame ? std::optional<QImage>(imageOf(*frame)) : std::nullopt);
                }
                parts.push_back(std::move(part));
            }
            return parts;
        },
        [this, project, strip = QPointer(&strip),
         note = QPointer(note)](std::optional<std::vector<DayStripView::Part>> parts) {
            // Showing the same project again builds a new strip, so the project check would pass
            // for the old answer; the old strip's pointer is null by then and stops it.
            if (!parts || !strip || shownProject != project) return;
            // Read before the parts are moved into the strip, after which they can no longer be
            // relied on.
            const std::optional<Date> first = parts->empty() ? std::nullopt : std::optional<Date>(parts->front().start);
            strip->setParts(std::move(*parts));
            strip->show();
            if (note && first) {
                note->setText(QLocale().toString(localDateTime(*first).date(), QLocale::LongFormat));
                note->show();
            }
        },
        // Without chapters or clips the day stays hidden.
        [](const QString&) {});
}

void LibraryPage::showDrive(VolumeID volume) {
    clear();
    shownProject.reset();
    reading_ = std::make_unique<QObject>();
    struct Read {
        std::vector<Drive> drives;
        std::vector<Project> projects;
    };
    studio.call(
        *reading_,
        [](Studio& studio) {
            return Read{emptyOnFailure([&] { return drives(studio, true); }),
                        emptyOnFailure([&] { return projects(studio); })};
        },
        [this, volume](Read read) {
            // A drive that is no longer listed leaves the page empty.
            const auto drive = std::find_if(read.drives.begin(), read.drives.end(),
                                            [&](const Drive& each) { return each.id == volume; });
            if (drive != read.drives.end()) buildDrive(*drive, read.projects);
        });
}

void LibraryPage::buildDrive(const Drive& drive, const std::vector<Project>& projects) {
    auto* title = new ElidedLabel(QString::fromStdString(drive.name), Qt::ElideRight);
    title->setFont(titleFont());
    title->setObjectName("driveName");
    append(title, 4);
    stack->setAlignment(title, Qt::AlignLeft);

    QLabel* status = secondaryLine(
        drive.connected ? QString("Connected") : "Last seen " + StudioFiles::dateText(localDateTime(drive.lastSeen)));
    status->setObjectName("driveStatus");
    append(status);

    QStringList names;
    // Membership is recorded on the drive, so the names are found by going through the projects
    // and follow their order.
    for (const Project& project : projects)
        if (std::find(drive.projects.begin(), drive.projects.end(), project.id) != drive.projects.end())
            names << QString::fromStdString(project.name);
    std::vector<GroupBox::Row> rows{{"Footage", valueLabel(byteSizeText(drive.bytes))},
                                    {"Clips", valueLabel(localeCount(drive.clips))},
                                    {"Projects", valueLabel(names.isEmpty() ? "None" : names.join(", "))}};
    // The startup disk cannot be put away, so it gets neither this row nor, below, an eject
    // button. A single clip not yet ready is enough to replace "Yes" with the count.
    if (!drive.isStartupDisk())
        rows.push_back({"Can go back on the shelf",
                        valueLabel(drive.unready > 0 ? QString::number(drive.unready) + " clips need indexing first"
                                                     : QString("Yes"))});
    append(new GroupBox("On this drive", rows));

    std::vector<RowButton> buttons;
    if (drive.connected) {
        // Copied because the reading ends with this build, while revealing and ejecting need the
        // mount path on a later click.
        shownDrive = drive;
        buttons.push_back({"Show in File Manager", "showDriveInFinder", [this] { showDriveInFinder(); }});
        if (!drive.isStartupDisk()) buttons.push_back({"Eject", "ejectDrive", [this] { ejectDrive(); }});
    } else {
        buttons.push_back({"Relink Media…", "relinkMedia", {}});
    }
    QWidget* row = buttonRow(buttons);
    row->setObjectName("driveButtons");
    append(row);
    stack->setAlignment(row, Qt::AlignLeft);
}

void LibraryPage::openInCull() {
    // Does nothing on pages without a project, where shownProject is empty, or before the main
    // window has set its callback.
    if (shownProject && onOpen) onOpen(*shownProject, Area::cull);
}

void LibraryPage::openInStory() {
    if (shownProject && onOpen) onOpen(*shownProject, Area::story);
}

void LibraryPage::openIndexing() {
    if (onShowIndexing) onShowIndexing();
}

void LibraryPage::showDriveInFinder() {
    if (!shownDrive) return;
    FileManager::reveal(QString::fromStdString(shownDrive->mount));
}

void LibraryPage::ejectDrive() {
    if (!shownDrive) return;
    // Qualified for the same reason as the indexing reading: the plain name is this method. The
    // page may be gone when the error comes back, and the alert needs its window, so the pointer
    // is checked first.
    tarnix::ejectDrive(QString::fromStdString(shownDrive->mount), [page = QPointer(this)](const QString& error) {
        if (page) runModalAlert({error, {}, {}, page->window()});
    });
}

void LibraryPage::showStudioStatus(const QString& text) {
    if (!studioStatus_) return;
    studioStatus_->setStatus(text);
    studioStatus_->show();
}

void LibraryPage::showStudioInFinder() {
    // Empty until an overview has been built once. Clearing the page does not reset it, so the
    // last folder read remains in use.
    if (folder_.empty()) return;
    FileManager::reveal(QString::fromStdString(folder_.string()));
}

} // namespace tarnix
