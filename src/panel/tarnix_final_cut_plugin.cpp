#include <dlfcn.h>

#include <QObject>
#include <filesystem>

#include "panel/platform/workflow_extension_plugin.h"
#include "panel/tarnix_final_cut_view_controller.h"

namespace tarnix {

namespace {

// "Resources" beside this plug-in's own file, wherever it was installed.
std::filesystem::path resourcesFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&resourcesFolder), &info) == 0 || info.dli_fname == nullptr) return {};
    return std::filesystem::path(info.dli_fname).parent_path() / "Resources";
}

} // namespace

// The plug-in the editor loads; its metadata names the principal class.
class TarnixFinalCut : public QObject, public WorkflowExtension::Plugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TarnixWorkflowExtensionPlugin_iid FILE "TarnixFinalCut.json")
    Q_INTERFACES(tarnix::WorkflowExtension::Plugin)

public:
    std::unique_ptr<WorkflowExtension::ViewController> make(const std::string& principalClass,
                                                            WorkflowExtension::HostAccessor host) override {
        if (principalClass != "TarnixFinalCutViewController") return nullptr;
        return std::make_unique<TarnixFinalCutViewController>(std::move(host), resourcesFolder());
    }
};

} // namespace tarnix

#include "tarnix_final_cut_plugin.moc"
