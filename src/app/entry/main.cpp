/*
 * Hands the process's arguments to applicationMain and returns its exit code.
 */
#include "app/entry/application_main.h"

int main(int argc, char** argv) { return tarnix::applicationMain(argc, argv); }
