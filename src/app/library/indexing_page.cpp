#include "app/library/indexing_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/segmented_control.h"
#include "app/theme.h"
#include "core/studio/failed_clips.h"

namespace tarnix {

IndexingPage::IndexingPage(StudioLink& studio, QWidget* parent)
    : QWidget(parent), studio(studio), show(new SegmentedControl({"All", "Not Done", "Failed"}, 0, this)),
      summary(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(18);
    layout->addWidget(show, 0, Qt::AlignLeft);
    layout->addWidget(summary);
    layout->addStretch(1);
    show->setAccessibleName("Show");
    show->setSelectedSegment(0);
    show->onChosen = [this](int) { reload(); };
    summary->setWordWrap(true);
    summary->setTextFormat(Qt::PlainText);
    summary->setObjectName("indexingSummary");
    timer_.setInterval(3000);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { refresh(); });
}

void IndexingPage::start() {
    if (!refreshing_) refresh();
    timer_.start();
}

void IndexingPage::stop() {
    timer_.stop();
    reading_.reset();
    refreshing_ = false;
}

void IndexingPage::refresh() {
    refreshing_ = true;
    reading_ = std::make_unique<QObject>();
    studio.call(
        *reading_,
        [](Studio& studio) {
            std::vector<QString> names;
            for (const ClipFailure& failure : failedClips(studio, std::nullopt))
                names.push_back(QString::fromStdString(failure.clip.filename));
            return names;
        },
        [this](std::vector<QString> names) {
            refreshing_ = false;
            failed_ = std::move(names);
            reload();
        },
        [this](const QString&) { refreshing_ = false; });
}

void IndexingPage::reload() {
    if (show->selectedSegment() != 2) {
        summary->setText(failed_.empty() ? QString("Nothing failed.")
                                         : QString::number(failed_.size()) +
                                               (failed_.size() == 1 ? " clip" : " clips") + " failed.");
        return;
    }
    QStringList lines;
    for (const QString& name : failed_) lines << name;
    summary->setText(lines.isEmpty() ? QString("No failed clips") : lines.join("\n"));
}

} // namespace tarnix
