#pragma once

#include <QMimeData>
#include <functional>
#include <memory>
#include <string>

#include "panel/fetch.h"

namespace tarnix {

// The data of a drag out of the panel: the editor's document types,
// promised and given only when the drop target asks, from the document
// request started when the drag was armed. Asking waits up to eight seconds
// for that request; without its bytes the type gives nothing and `failed`
// hears why.
class DocumentProvider : public QMimeData {
public:
    explicit DocumentProvider(std::shared_ptr<Fetch> document) : document_(std::move(document)) {}

    std::function<void(const std::string& why)> failed;

    QStringList formats() const override;
    bool hasFormat(const QString& type) const override;

protected:
    // Blocks the asking thread while the request finishes on its own.
    QVariant retrieveData(const QString& type, QMetaType asked) const override;

private:
    std::shared_ptr<Fetch> document_;
};

} // namespace tarnix
