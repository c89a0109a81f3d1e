#include "app/library/library_page.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "app/library/duration_text.h"
#include "app/library/elided_label.h"
#include "app/library/group_box.h"
#include "app/library/library_flipped_view.h"
#include "app/library/speech_pop_button.h"
#include "app/library/studio_files.h"
#include "app/main_window/empty_state_view.h"
#include "app/shell/responder_chain.h"
#include "app/shell/speech_language_menu.h"
#include "app/theme.h"
#include "core/studio/backups.h"
#include "core/studio/studio_location.h"
#include "domain/studio_summary.h"
#include "media/speech_language.h"

namespace tarnix {

namespace {

QString colourStyle(const ThemeColor& colour) {
    const QColor resolved = colour.resolve();
    return QString("color: rgba(%1, %2, %3, %4);")
        .arg(resolved.red())
        .arg(resolved.green())
        .arg(resolved.blue())
        .arg(resolved.alphaF(), 0, 'f', 3);
}

QLabel* valueLabel(const QString& text) {
    auto* label = new ElidedLabel(text, Qt::ElideMiddle);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(colourStyle(Theme::secondary()));
    return label;
}

QFont titleFont() {
    QFont font = Theme::bodyFont();
    font.setPointSizeF(26);
    font.setBold(true);
    return font;
}

} // namespace

QString speechDisplayName(const std::string& identifier) {
    if (identifier == SpeechLanguage::autoLanguage) return "Automatic";
    return QString::fromStdString(SpeechLanguage::displayName(identifier));
}

QString speechTitle(bool forProject, const std::optional<SpeechLanguageSetting>& setting) {
    if (setting && setting->own) return speechDisplayName(*setting->own);
    if (!forProject) return "Automatic";
    const std::string effective = setting ? setting->effective : std::string(SpeechLanguage::autoLanguage);
    return "Studio Default (" + speechDisplayName(effective) + ")";
}

QString byteSizeText(std::int64_t bytes) {
    struct Unit {
        const char* name;
        double size;
        int decimals;
    };
    static constexpr Unit kilobytes{"KB", 1e3, 0}, megabytes{"MB", 1e6, 1}, gigabytes{"GB", 1e9, 2},
        terabytes{"TB", 1e12, 2};
    if (bytes <= 0) return "Zero KB";
    const Unit& unit = bytes >= 1'000'000'000'000 ? terabytes
                       : bytes >= 1'000'000'000   ? gigabytes
                       : bytes >= 1'000'000       ? megabytes
                                                  : kilobytes;
    const double value = std::max(static_cast<double>(bytes) / unit.size, unit.decimals == 0 ? 1.0 : 0.0);
    const QLocale locale;
    QString number = locale.toString(value, 'f', unit.decimals);
    // "1.50 GB" reads "1.5 GB" and "1.00 GB" reads "1 GB".
    if (unit.decimals > 0) {
        const QString point = locale.decimalPoint();
        while (number.endsWith(locale.zeroDigit())) number.chop(1);
        if (number.endsWith(point)) number.chop(point.size());
    }
    return number + " " + unit.name;
}

QString countText(std::int64_t count, const QString& word) {
    return QLocale().toString(static_cast<qlonglong>(count)) + " " + word + (count == 1 ? "" : "s");
}

LibraryPage::LibraryPage(StudioLink& studio, QWidget* parent)
    : QWidget(parent), studio(studio), stack(new QVBoxLayout), scroll(new QScrollArea(this)) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(scroll);

    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);

    auto* document = new LibraryFlippedView;
    document->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(document);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(0);
    stack->setSpacing(0);
    column->addLayout(stack);
    column->addStretch(1);
    scroll->setWidget(document);
}

LibraryPage::~LibraryPage() {
    // Before the views go: a menu's question may still name this window.
    speechMenus.clear();
}

void LibraryPage::clear() {
    reading_.reset();
    if (hosted) {
        hosted->hide();
        layout()->removeWidget(hosted);
        hosted->setParent(nullptr);
    }
    hosted = nullptr;
    scroll->show();
    speechMenus.clear();
    while (QLayoutItem* item = stack->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    gap_ = 0;
}

void LibraryPage::append(QWidget* view, int gapAfter) {
    if (stack->count() > 0) stack->addSpacing(gap_);
    stack->addWidget(view);
    gap_ = gapAfter;
}

void LibraryPage::host(QWidget& controller) {
    clear();
    shownProject.reset();
    scroll->hide();
    controller.setParent(this);
    layout()->addWidget(&controller);
    controller.show();
    hosted = &controller;
}

void LibraryPage::showNoProjects() { showEmpty(true); }

void LibraryPage::showNoMatch() { showEmpty(false); }

void LibraryPage::showEmpty(bool firstRun) {
    clear();
    shownProject.reset();
    auto* empty = new EmptyStateView;
    empty->setFixedHeight(352);
    if (firstRun) {
        empty->setState(EmptyStateView::FirstRun{});
        empty->onChooseFolder = [] { ResponderChain::sendAction("addMedia"); };
    } else {
        empty->setState(EmptyStateView::Message{"No projects match"});
    }
    append(empty);
}

void LibraryPage::showStudio() {
    clear();
    shownProject.reset();
    reading_ = std::make_unique<QObject>();
    QObject& reading = *reading_;
    struct Read {
        StudioSummary summary;
        std::filesystem::path folder;
    };
    studio.call(
        reading,
        [](Studio& studio) {
            return Read{studioSummary(studio), folder(studio)};
        },
        [this, &reading](Read read) {
            // A clear since drops the receiver, and this answer with it.
            studio.call(
                reading, [](Studio& studio) { return speechLanguage(studio, std::nullopt); },
                [this, read](SpeechLanguageSetting speech) { buildOverview(read.summary, read.folder, speech); },
                [this, read](const QString&) { buildOverview(read.summary, read.folder, std::nullopt); });
        },
        // The page stays empty.
        [](const QString&) {});
}

void LibraryPage::buildOverview(const StudioSummary& summary, const std::filesystem::path& folder,
                                const std::optional<SpeechLanguageSetting>& speech) {
    folder_ = folder;
    auto* title = new ElidedLabel(QString::fromStdString(summary.name), Qt::ElideRight);
    title->setFont(titleFont());
    title->setObjectName("studioName");
    append(title, 4);
    stack->setAlignment(title, Qt::AlignLeft);

    auto* path = new ElidedLabel(QString::fromStdString(folder.string()), Qt::ElideMiddle);
    path->setObjectName("studioFolder");
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setStyleSheet(colourStyle(Theme::secondary()));
    append(path);
    stack->setAlignment(path, Qt::AlignLeft);

    QWidget* buttons = buttonRow({{"Show in File Manager", "showStudioInFinder", [this] { showStudioInFinder(); }},
                                  {"Back Up Now…", "backUpStudio", {}},
                                  {"Move…", "moveStudio", {}}});
    append(buttons);
    stack->setAlignment(buttons, Qt::AlignLeft);

    std::vector<GroupBox::Row> sizes{{"Footage", valueLabel(byteSizeText(summary.footageBytes))},
                                     {"Index", valueLabel(byteSizeText(summary.databaseBytes))},
                                     {"Previews", valueLabel(byteSizeText(summary.previewBytes))}};
    if (summary.facesOn)
        sizes.push_back({"Faces", valueLabel(QLocale().toString(static_cast<qlonglong>(summary.faces)))});
    const QString lastBackup = summary.backups.empty()
                                   ? QString("None")
                                   : StudioFiles::dateText(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(
                                         std::llround(summary.backups.front().secondsSince1970 * 1000))));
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
    counts->setStyleSheet(colourStyle(Theme::secondary()));
    append(counts);
}

SpeechPopButton* LibraryPage::speechControl(std::optional<ProjectID> project,
                                            const std::optional<SpeechLanguageSetting>& setting) {
    QPointer<LibraryPage> page(this);
    auto languages = std::make_shared<SpeechLanguageMenu>(
        studio, project, [page]() -> QWidget* { return page ? page->window() : nullptr; });
    languages->onChanged = [page, project] {
        // A project's page reloads itself through its own showing.
        if (page && !project) page->showStudio();
    };
    speechMenus.push_back(languages);
    return new SpeechPopButton(speechTitle(project.has_value(), setting), std::move(languages));
}

void LibraryPage::showStudioInFinder() {
    if (folder_.empty()) return;
    QDBusMessage reveal = QDBusMessage::createMethodCall(
        "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems");
    reveal << QStringList{QUrl::fromLocalFile(QString::fromStdString(folder_.string())).toString()} << QString();
    QDBusConnection::sessionBus().asyncCall(reveal);
}

} // namespace tarnix
