/*
 * Offers a document under the Final Cut types and waits for its bytes when a receiver asks for the
 * data. Both the format test and the retrieval go by the list that formats builds.
 */
#include "panel/document_provider.h"

#include "panel/final_cut_document_types.h"
#include "panel/tarnix_final_cut_view_controller.h"

namespace tarnix {

QStringList DocumentProvider::formats() const {
    QStringList types;
    for (const std::string& type : finalCutDocumentTypes()) types << QString::fromStdString(type);
    return types;
}

bool DocumentProvider::hasFormat(const QString& type) const { return formats().contains(type); }

QVariant DocumentProvider::retrieveData(const QString& type, QMetaType) const {
    if (!hasFormat(type)) return {};
    if (std::optional<Fetch::Bytes> bytes = document_->wait(Fetch::patience)) {
        panelLog().info("drop: " + type.toStdString() + ", " + std::to_string(bytes->size()) + " bytes");
        return QByteArray::fromStdString(*bytes);
    }
    std::string why = document_->error().value_or("");
    // A missing error and an empty one both end in this sentence, so the log and the failed
    // callback get a reason either way.
    if (why.empty()) why = "Tarnix did not answer in time.";
    panelLog().error("drop: no document: " + why);
    if (failed) failed(why);
    return {};
}

} // namespace tarnix
