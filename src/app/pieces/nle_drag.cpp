#include "app/pieces/nle_drag.h"

#include <QDropEvent>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "app/kit/drag_item.h"
#include "app/link/studio_link.h"
#include "core/stacks/export_destination.h"
#include "core/stacks/export_documents.h"
#include "core/studio/hand_off.h"
#include "domain/base/date.h"
#include "domain/base/log.h"

namespace tarnix {

namespace {

const Logger& dragLog() {
    static const Logger log("drag", "com.tarnix.Tarnix");
    return log;
}

void logDragFailure(const QString& sentence) { dragLog().error("drag: " + sentence.toStdString()); }

std::vector<ShotRange> ranges(const std::vector<NLEDrag::Pick>& picks) {
    std::vector<ShotRange> pairs;
    pairs.reserve(picks.size());
    for (const NLEDrag::Pick& pick : picks) pairs.push_back({pick.shot, pick.range});
    return pairs;
}

} // namespace

const QString NLEDrag::shotType = shotPasteboardType;
const QString NLEDrag::finalCutType = "com.apple.finalcutpro.xml.v1-11";
const QString NLEDrag::finalCutLegacyType = "com.apple.finalcutpro.xml";
const QString NLEDrag::fileURLType = "text/uri-list";

NLEDrag::NLEDrag(std::vector<Pick> picks) : picks(std::move(picks)) {}

std::unique_ptr<NLEDrag> NLEDrag::pasteboardItem(const std::vector<Pick>& picks, StudioLink& studio, QObject& source) {
    if (picks.empty()) return nullptr;
    std::unique_ptr<NLEDrag> item(new NLEDrag(picks));
    item->startExport(studio, source);
    const Pick& first = picks.front();
    // A range that is no number has no JSON form: the item goes without the
    // type, and the documents still carry the picks.
    if (std::isfinite(first.range.start) && std::isfinite(first.range.end)) {
        const nlohmann::json shot = {{"shot", first.shot.raw}, {"in", first.range.start}, {"out", first.range.end}};
        item->setData(shotType, QByteArray::fromStdString(shot.dump()));
    }
    return item;
}

void NLEDrag::startExport(StudioLink& studio, QObject& source) {
    QPointer<NLEDrag> item(this);
    const std::vector<ShotRange> pairs = ranges(picks);
    // The turn and the answers go to the window rather than to the item,
    // which the drag may free before they arrive (the file is written all
    // the same): the link is known to be there only while a window is,
    // so a window closed meanwhile ends the export.
    QObject* receiver = &source;
    // Out of the drag source's code, which goes on to start the drag.
    QTimer::singleShot(0, receiver, [item, pairs, link = &studio, receiver] {
        const auto finish = [item] {
            if (item) item->done = true;
        };
        const auto fail = [finish](const QString& sentence) {
            logDragFailure(sentence);
            finish();
        };
        link->call(
            *receiver,
            [pairs](Studio& studio) { return exportRanges(studio, pairs, ExportFormat::finalCut, {}, {}).text; },
            [item, pairs, link, receiver, finish, fail](std::string document) {
                if (item) item->finalCut = QByteArray::fromStdString(document);
                link->call(
                    *receiver,
                    [pairs](Studio& studio) {
                        const std::string xmeml = exportRanges(studio, pairs, ExportFormat::premiere, {}, {}).text;
                        const std::filesystem::path path = HandOff::newFile("xml", HandOff::folder(), Date::now());
                        writeDocument(path, xmeml);
                        return path;
                    },
                    [item, finish](std::filesystem::path path) {
                        if (item) item->file = QUrl::fromLocalFile(QString::fromStdString(path.string()));
                        finish();
                    },
                    fail);
            },
            fail);
    });
}

QStringList NLEDrag::formats() const {
    QStringList types;
    if (QMimeData::formats().contains(shotType)) types << shotType;
    types << finalCutType << finalCutLegacyType << fileURLType;
    return types;
}

QVariant NLEDrag::retrieveData(const QString& type, QMetaType preferred) const {
    if (type != finalCutType && type != finalCutLegacyType && type != fileURLType)
        return QMimeData::retrieveData(type, preferred);
    waitForExport();
    if (type == fileURLType) {
        if (!file) return {};
        if (preferred.id() == QMetaType::QUrl || preferred.id() == QMetaType::QVariantList) return *file;
        return QByteArray(file->toEncoded() + "\r\n");
    }
    if (!finalCut) return {};
    return *finalCut;
}

void NLEDrag::waitForExport() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        // A drag runs its own loop, and a receiver may ask from inside it:
        // the slice is a loop of its own, which the export's answers reach.
        QEventLoop slice;
        QTimer::singleShot(20, &slice, &QEventLoop::quit);
        slice.exec();
    }
}

std::optional<NLEDrag::Pick> NLEDrag::readShot(const QDropEvent& drop) {
    if (isExternal(drop) || drop.mimeData() == nullptr || offeredOutsideOnly(*drop.mimeData())) return std::nullopt;
    return readShot(*drop.mimeData());
}

std::optional<NLEDrag::Pick> NLEDrag::readShot(const QMimeData& data) {
    if (!data.hasFormat(shotType)) return std::nullopt;
    const nlohmann::json shot = nlohmann::json::parse(data.data(shotType).toStdString(), nullptr, false);
    if (!shot.is_object()) return std::nullopt;
    const auto member = [&shot](const char* name) { return shot.find(name); };
    const auto id = member("shot");
    const auto in = member("in");
    const auto out = member("out");
    if (id == shot.end() || in == shot.end() || out == shot.end()) return std::nullopt;
    if (!id->is_number_integer() || !in->is_number() || !out->is_number()) return std::nullopt;
    const double start = in->get<double>();
    const double end = out->get<double>();
    if (!std::isfinite(start) || !std::isfinite(end) || !(start < end)) return std::nullopt;
    return Pick{ShotID{id->get<std::int64_t>()}, TimeRange{start, end}};
}

bool isExternal(const QDropEvent& drop) { return drop.source() == nullptr; }

} // namespace tarnix
