#include <QCoreApplication>
#include <string>
#include <vector>

#include "insert/insert_helper.h"

// TarnixInsert: started by the panel with no arguments, it presses the
// editor's paste item once and exits; it has no window and no event loop.
int main(int argc, char** argv) {
    // The bus connections want an application object; its loop never runs.
    QCoreApplication application(argc, argv);
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    tarnix::insertHelperMain(arguments);
}
