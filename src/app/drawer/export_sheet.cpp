/*
 * Puts a row of export choices into a save panel and turns the panel's answer into an export on
 * the studio. `sheet` is the state in between: exportStack fills it, a change of format or scope
 * reaches updateExportFileName through the action proxy, and finishExportSheet takes it out again.
 * The choices start from the user defaults and are written back only when a path is confirmed, so
 * Cancel changes nothing stored. The export's outcome comes back through callbacks to the status
 * label and the host's notice.
 */
#include "app/drawer/export_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <filesystem>

#include "app/drawer/drawer_controller.h"
#include "app/drawer/drawer_host.h"
#include "app/drawer/editor_applications.h"
#include "app/kit/action_proxy.h"
#include "app/kit/elided_label.h"
#include "app/kit/file_manager.h"
#include "app/kit/file_panel.h"
#include "app/kit/status_line.h"
#include "app/kit/theme.h"
#include "app/kit/user_defaults.h"
#include "app/link/studio_link.h"
#include "core/stacks/stack_export.h"
#include "domain/base/text.h"

namespace tarnix {

namespace {

// A stored Boolean; the file keeps it as text.
std::optional<bool> storedBool(const QVariant& value) {
    // A value may still be a Boolean or may have been read back as text, so both are taken.
    // Anything else gives nothing, which leaves the default to the caller: on for multicam, off
    // for the others.
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        if (value.toString() == "true") return true;
        if (value.toString() == "false") return false;
    }
    return std::nullopt;
}

// Text that names no known format falls back to Final Cut.
ExportFormat storedFormat(const QSettings& defaults) {
    return exportFormatFromText(defaults.value("exportFormat").toString().toStdString())
        .value_or(ExportFormat::finalCut);
}

// The row of the handles box that matches the stored value, compared by parsed value and not by
// title. A value that is missing, cannot be parsed or is none of the presets gives row 0.
int storedHandlesChoice(const QSettings& defaults) {
    const QVariant value = defaults.value("exportHandles");
    if (value.typeId() != QMetaType::QString) return 0;
    const std::optional<ExportHandles> saved = ExportHandles::parse(value.toString().toStdString());
    if (!saved) return 0;
    const auto& choices = ExportHandles::choices();
    const auto found = std::ranges::find_if(choices, [&](const auto& choice) { return choice.second == *saved; });
    return found != choices.end() ? int(found - choices.begin()) : 0;
}

// The panel lists and names only files of the format chosen.
QString nameFilter(ExportFormat format) {
    const QString extension = QString::fromStdString(std::string(fileExtension(format)));
    const QString kind = format == ExportFormat::finalCut ? "Final Cut Pro XML" : "XML";
    // Qt takes the pattern between the parentheses as the filter, so the text before it can be
    // worded freely.
    return kind + " (*." + extension + ")";
}

QLabel* choiceLabel(const QString& text, QWidget& parent) {
    auto* label = new ElidedLabel(text, Qt::ElideRight, &parent);
    label->setFont(Theme::bodyFont());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::secondary().resolve());
    label->setPalette(palette);
    return label;
}

} // namespace

// The sheet keeps references to everything but the parent, so all of them must outlive it. The
// proxy's slot belongs to the caller, but it is filled and emptied here.
ExportSheet::ExportSheet(StudioLink& studio, DrawerController& drawer, DrawerHost& host, QWidget& window,
                         std::unique_ptr<ActionProxy>& formatProxy, EditorApplications& editors, QObject* parent)
    : QObject(parent), studio_(studio), drawer_(drawer), host_(host), window_(window), formatProxy_(formatProxy),
      editors_(editors) {
    connect(drawer.views.exportButton, &QPushButton::clicked, this, [this] { exportStack(); });
}

bool ExportSheet::answers(std::string_view selector) const { return selector == "exportStack"; }

bool ExportSheet::validate(std::string_view, QAction&) { return drawer_.state.currentStack().has_value(); }

void ExportSheet::perform(std::string_view, QAction&) { exportStack(); }

// The name of a single stack comes from `sheet`, so `sheet` must be set before this is asked for
// one. For all stacks it is the project's name, or "Selects" without a project.
QString ExportSheet::fileName(ExportFormat format, bool allStacks) const {
    QString name;
    if (!allStacks) {
        name = QString::fromStdString(sheet->stack.name);
    } else {
        const std::optional<Project> project = host_.currentProject();
        name = project ? QString::fromStdString(project->name) : QString("Selects");
    }
    // A file name cannot hold "/".
    name.replace('/', '-');
    // A stack named "Day 1/2" is proposed as "Day 1-2" plus the format's extension.
    return name + "." + QString::fromStdString(std::string(fileExtension(format)));
}

void ExportSheet::exportStack() {
    // A leftover `sheet` whose row has been destroyed does not count as open: its accessory
    // pointer has gone null, and a new sheet may replace it.
    if (!drawer_.state.currentStack() || (sheet && sheet->accessory)) return;
    const std::unique_ptr<QSettings> defaults = userDefaults();
    Choices choices;
    // Copied, so that "This Stack" still means the one current at opening if the drawer moves to
    // another while the panel is up.
    choices.stack = *drawer_.state.currentStack();

    // Made without a parent. If nothing has adopted it by the time the panel answers,
    // finishExportSheet frees it.
    auto* row = new QWidget;
    choices.accessory = row;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(8);

    choices.format = new QComboBox(row);
    // Each row carries the format's stored text as its data; selectedExportFormat parses that, not
    // the name shown.
    for (const ExportFormat format : allExportFormats)
        choices.format->addItem(QString::fromStdString(std::string(displayName(format))),
                                QString::fromStdString(std::string(toText(format))));
    choices.format->setCurrentIndex(
        choices.format->findData(QString::fromStdString(std::string(toText(storedFormat(*defaults))))));

    choices.scope = new QComboBox(row);
    // Row 0 is the current stack and row 1 all of them; the rest of the code tests for index 1.
    // With fewer than two stacks there is no row 1, and the disabled box tells finishExportSheet
    // not to store a choice.
    choices.scope->addItem("This Stack");
    const std::size_t stackCount = drawer_.state.stacks().size();
    if (stackCount >= 2) {
        choices.scope->addItem(QString("All %1 Stacks").arg(stackCount));
        if (storedBool(defaults->value("exportAllStacks")).value_or(false)) choices.scope->setCurrentIndex(1);
    } else {
        choices.scope->setEnabled(false);
    }

    choices.handles = new QComboBox(row);
    for (const auto& [title, handles] : ExportHandles::choices())
        choices.handles->addItem(QString::fromStdString(title));
    // The rows were added in the order of ExportHandles::choices(), so one index serves for both.
    choices.handles->setCurrentIndex(storedHandlesChoice(*defaults));

    choices.multicam = new QCheckBox("Multicam", row);
    choices.multicam->setChecked(storedBool(defaults->value("exportMulticam")).value_or(true));
    choices.alternates = new QCheckBox("Other takes", row);
    choices.alternates->setChecked(storedBool(defaults->value("exportAlternates")).value_or(false));

    layout->addWidget(choiceLabel("Format", *row));
    layout->addWidget(choices.format);
    layout->addWidget(choiceLabel("Include", *row));
    layout->addWidget(choices.scope);
    layout->addWidget(choiceLabel("Handles", *row));
    layout->addWidget(choices.handles);
    layout->addWidget(choices.multicam);
    layout->addWidget(choices.alternates);
    layout->addStretch(1);

    // Must come before the name is worked out, since fileName and selectedExportFormat read
    // `sheet`. The signals are connected only now, so that setting the stored rows above does not
    // fire them.
    sheet = std::move(choices);
    formatProxy_ = std::make_unique<ActionProxy>([this] { updateExportFileName(); });
    ActionProxy* proxy = formatProxy_.get();
    connect(sheet->format, &QComboBox::currentIndexChanged, proxy, &ActionProxy::fire);
    connect(sheet->scope, &QComboBox::currentIndexChanged, proxy, &ActionProxy::fire);
    sheet->proposedName = fileName(selectedExportFormat(), sheet->scope->currentIndex() == 1);

    FilePanel panel;
    panel.kind = FilePanel::Kind::save;
    panel.title = "Export";
    panel.prompt = "Export";
    panel.proposedName = sheet->proposedName;
    panel.nameFilters = {nameFilter(selectedExportFormat())};
    panel.defaultSuffix = QString::fromStdString(std::string(fileExtension(selectedExportFormat())));
    panel.remembers = "exportFolder";
    panel.nearVideos = true;
    panel.accessory = row;
    panel.window = window_.window();
    // The answer may arrive after this object is gone; the guarded pointer is null then and the
    // answer is dropped.
    const QPointer<ExportSheet> self(this);
    FilePanel::run(panel, [self](const std::optional<QStringList>& paths) {
        if (self) self->finishExportSheet(paths);
    });
}

ExportFormat ExportSheet::selectedExportFormat() const {
    // The box is a child of the row, so its plain pointer is good only while the accessory pointer
    // is set; that has to be tested before the index is read. No row chosen counts as Final Cut.
    if (!sheet || sheet->format == nullptr || !sheet->accessory || sheet->format->currentIndex() < 0)
        return ExportFormat::finalCut;
    return exportFormatFromText(sheet->format->currentData().toString().toStdString()).value_or(ExportFormat::finalCut);
}

void ExportSheet::updateExportFileName() {
    if (!sheet || !sheet->accessory) return;
    const ExportFormat format = selectedExportFormat();
    sheet->proposedName = fileName(format, sheet->scope->currentIndex() == 1);
    // The panel the choices sit in shows the name at once.
    if (auto* dialog = qobject_cast<QFileDialog*>(sheet->accessory->window())) {
        dialog->setNameFilter(nameFilter(format));
        dialog->setDefaultSuffix(QString::fromStdString(std::string(fileExtension(format))));
        dialog->selectFile(sheet->proposedName);
    }
}

void ExportSheet::finishExportSheet(const std::optional<QStringList>& paths) {
    std::optional<Choices> ended = std::move(sheet);
    // Moving out of an optional leaves it engaged, so this reset is what marks the sheet as
    // closed.
    sheet.reset();
    const auto close = [this, &ended] {
        formatProxy_.reset();
        // A panel of the desktop owns the row and frees it with itself.
        if (ended && ended->accessory && ended->accessory->parent() == nullptr) ended->accessory->deleteLater();
    };
    // Cancel ends here, before the defaults are opened. A row that was destroyed ends here too,
    // because its boxes can no longer be read.
    if (!paths || paths->isEmpty() || !ended || !ended->accessory) return close();
    const Choices& choices = *ended;
    const std::unique_ptr<QSettings> defaults = userDefaults();

    // The chosen path has a say in the format: the box's format is passed along with it, and the
    // answer, not the box, is what gets exported and remembered.
    const ExportFormat format = exportFormatForName(
        paths->front().toStdString(),
        exportFormatFromText(choices.format->currentData().toString().toStdString()).value_or(ExportFormat::finalCut));
    defaults->setValue("exportFormat", QString::fromStdString(std::string(toText(format))));
    const auto& presets = ExportHandles::choices();
    // Keeps the index inside the presets: -1, which means no row, becomes 0, and a row past the
    // end becomes the last. This needs at least one preset.
    const std::size_t handlesChoice =
        std::min(std::size_t(std::max(choices.handles->currentIndex(), 0)), presets.size() - 1);
    const ExportHandles handles = presets[handlesChoice].second;
    defaults->setValue("exportHandles", QString::fromStdString(handles.argument()));
    const bool allStacks = choices.scope->currentIndex() == 1;
    // A disabled box sits at row 0 because there was just one stack, not because somebody chose
    // it, so the earlier stored choice is kept.
    if (choices.scope->isEnabled()) defaults->setValue("exportAllStacks", allStacks);

    std::vector<StackID> stacks;
    // All stacks means those in the drawer now, not those it had when the sheet opened.
    if (allStacks)
        for (const Stack& stack : drawer_.state.stacks()) stacks.push_back(stack.id);
    else
        stacks.push_back(choices.stack.id);

    ExportOptions options;
    options.handles = handles;
    options.timelineStart = "01:00:00:00";
    options.multicam = choices.multicam->isChecked();
    options.alternates = choices.alternates->isChecked();
    defaults->setValue("exportMulticam", options.multicam);
    defaults->setValue("exportAlternates", options.alternates);
    defaults->sync();

    runExport(std::move(stacks), paths->front(), format, std::move(options));
    // Last, since it may free the row whose boxes were read above.
    close();
}

void ExportSheet::runExport(std::vector<StackID> stacks, const QString& file, ExportFormat format,
                            ExportOptions options) {
    // Counted before the ids are moved into the capture; the notice needs the number afterwards.
    const std::size_t count = stacks.size();
    studio_.call(
        *this,
        [stacks = std::move(stacks), path = std::filesystem::path(file.toStdString()), format,
         options = std::move(options)](Studio& service) {
            // This part runs on the studio's side, so its lambda holds values only and does not
            // touch the sheet or a widget. The two callbacks after it are the ones that do.
            return exportStacks(service, stacks, path, format, options);
        },
        [this, file, format, count](const StackExport& exported) {
            showExportResult(file, format, count, exported.changedClips);
        },
        [this](const QString& sentence) { drawer_.views.trailingLabel->setStatus(sentence); });
}

void ExportSheet::showExportResult(const QString& file, ExportFormat format, std::size_t stacks,
                                   const std::vector<std::string>& changedClips) {
    // Three stacks give "exported Name.ext (3 stacks)"; a single one gets no addition.
    const QString suffix = stacks == 1 ? QString() : QString(" (%1 stacks)").arg(stacks);
    const QString name = QFileInfo(file).fileName();
    const QString changed = QString::fromStdString(changedClipsSentence(changedClips).value_or(std::string()));
    QString status = "exported " + name + suffix;
    // The notice goes after a while; the status keeps what it said.
    if (!changed.isEmpty()) status += QString::fromStdString(std::string(partSeparator)) + changed;
    drawer_.views.trailingLabel->setStatus(status);
    // Looked up for each finished export. Without an application the notice gets no title for an
    // open button.
    const std::optional<EditorApplication> application = editors_.find(format);
    // The notice's actions can be used after this sheet is gone, so they capture the editors, the
    // application and the path but never `this`. The editors must live as long as the notice.
    EditorApplications& editors = editors_;
    host_.showExported(
        "Exported " + name + suffix,
        application ? std::optional<QString>("Open in " + application->name) : std::nullopt,
        [&editors, application, file] {
            // The action is handed over even when no application was found, hence the test.
            if (application) editors.open(*application, file);
        },
        [file] { FileManager::reveal(file); }, changed);
}

} // namespace tarnix
