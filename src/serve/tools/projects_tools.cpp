#include "serve/tools/projects_tools.h"

#include "core/studio/project_commands.h"
#include "serve/mcp_tools.h"

namespace tarnix::MCPTools {

namespace {

nlohmann::json createProjectTool(const nlohmann::json& arguments, Studio& studio) {
    // A new project is neither picked nor current: the assistant chooses.
    const Project project = createProject(studio, requiredString(arguments, "name"), {}, false);
    return {{"id", project.id.raw}, {"name", project.name}};
}

} // namespace

Area projectsTools() {
    static constexpr Tool tools[] = {
        {"create_project", createProjectTool},
    };
    return tools;
}

} // namespace tarnix::MCPTools
