#pragma once

#include <QtPlugin>

#include "panel/platform/workflow_extension.h"

// Lets the editor find the interface in a plug-in it loads with
// QPluginLoader.
Q_DECLARE_INTERFACE(tarnix::WorkflowExtension::Plugin, TarnixWorkflowExtensionPlugin_iid)
