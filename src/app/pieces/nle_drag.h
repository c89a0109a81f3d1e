#pragma once

#include <QMimeData>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

#include "domain/base/id.h"
#include "domain/time/time_range.h"

class QDropEvent;

namespace tarnix {

class StudioLink;

// What a drag of shots out of a view carries: at once, the first pick as
// "com.tarnix.shot" for this application's own drop targets; on request,
// the picks as an FCPXML 1.11 document for Final Cut Pro and as the file
// URL of an XMEML document for any editing application that takes files.
// Both documents are exported as soon as the item is made and handed over
// only when a receiver asks; a receiver that asks early waits up to 8
// seconds while the GUI thread goes on. The drag that owns the item keeps
// it alive; the export outlives it, but not the window it came from.
class NLEDrag final : public QMimeData {
public:
    struct Pick {
        ShotID shot;
        TimeRange range;

        bool operator==(const Pick&) const = default;
    };

    static const QString shotType;
    static const QString finalCutType;
    static const QString finalCutLegacyType;
    static const QString fileURLType;

    // Nothing for no picks. Starts the export on the GUI thread's next turn,
    // for as long as `source`, the window the drag starts from, is open:
    // like every window's command, it holds the link only through it.
    static std::unique_ptr<NLEDrag> pasteboardItem(const std::vector<Pick>& picks, StudioLink& studio, QObject& source);

    // The pick a drop carries, for drop targets of this application: only
    // from a drag made in this process that offers itself here, with all
    // three members, a finite in before a finite out.
    static std::optional<Pick> readShot(const QDropEvent& drop);
    static std::optional<Pick> readShot(const QMimeData& data);

    const std::vector<Pick> picks;
    // The FCPXML document, once exported.
    std::optional<QByteArray> finalCut;
    // The XMEML file, once written.
    std::optional<QUrl> file;
    // The export has ended, whether it succeeded or not.
    bool done = false;

    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override;

private:
    explicit NLEDrag(std::vector<Pick> picks);

    void startExport(StudioLink& studio, QObject& source);
    // Turns the GUI loop in 20 ms slices until done, for 8 seconds at most.
    void waitForExport() const;
};

// A drag that comes from another application or the file manager: no
// widget of this process started it.
bool isExternal(const QDropEvent& drop);

} // namespace tarnix
