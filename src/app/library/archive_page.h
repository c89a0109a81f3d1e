#pragma once

#include <QString>
#include <QTableView>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/link/studio_link.h"
#include "core/footage/archive_proposals.h"
#include "domain/projects/project.h"

class QPushButton;

namespace tarnix {

class ArchiveShootsModel;
class StatusLine;

// The table of the archive page: Space and Ctrl+M belong to the page, every
// other key to the table.
class ArchiveTable final : public QTableView {
public:
    explicit ArchiveTable(QWidget* parent = nullptr);

    std::function<void()> onSpace;
    std::function<void()> onMerge;

    // Hands a name being typed to the model, as leaving the field would.
    void commitEditing();
    bool editing() const { return state() == QAbstractItemView::EditingState; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The library's page for an archive being added: the shoots a proposal
// found, which of them become projects and under which names, merged and
// split as the editor likes, what they cost in studio space, and the Add
// that makes them. Its choices live only as long as the page. On the GUI
// thread.
class AddArchivePage final : public QWidget {
public:
    using NamedShoots = std::vector<std::pair<std::string, std::vector<std::filesystem::path>>>;

    AddArchivePage(StudioLink& studio, ArchiveProposal proposal, QWidget* parent = nullptr);
    ~AddArchivePage() override;

    StudioLink& studio;
    const ArchiveProposal proposal;
    // The rows: a copy of the proposal's shoots that merging and splitting
    // edit, a flag per row, and the names typed, by the row's first file.
    std::vector<ArchiveShoot> shoots;
    std::vector<bool> chosen;
    std::map<std::string, std::string> names;
    // Every project of the studio by id, read each time the page shows.
    std::unordered_map<ProjectID, std::string> projectNames;

    ArchiveTable* const table;
    ArchiveShootsModel* const model;
    StatusLine* const heading;
    StatusLine* const cost;
    QPushButton* const merge;
    QPushButton* const split;
    QPushButton* const cancelButton;
    QPushButton* const add;

    // The projects made, then the page is finished (added or cancelled).
    std::function<void(const std::vector<Project>&)> onAdded;
    std::function<void()> onDone;
    // "add_projects"; tests put their own in its place.
    std::function<std::vector<Project>(Studio&, const NamedShoots&)> addProjectsCommand;

    // The name typed for the row, else the shoot's own.
    std::string rowName(std::size_t row) const;
    // The studio space the chosen rows need.
    std::int64_t bytesNeeded() const;

    void refresh();
    void toggled(int row, bool on);
    // Space: each selected row's flag flips on its own.
    void toggleSelectedRows();
    // An empty name leaves the row's earlier one.
    void renamed(int row, const QString& text);
    void mergeSelected();
    void splitSelected();
    void cancel();
    void addChosen();
    void loadProjectNames();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    std::vector<int> selectedRows() const;
    void selectOnly(int row);
    void reloadTable();
    // After a failed add: the leading chosen rows whose projects were made
    // before the failure now hold them, unchosen.
    std::vector<Project> claimMade(const std::vector<Project>& made);

    bool adding_ = false;
};

} // namespace tarnix
