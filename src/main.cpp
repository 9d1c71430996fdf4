/*
 * Passes the command line to plovrin::Execute and exits with its result.
 */
#include "cmd/commands.h"

int main(int argc, char** argv) { return plovrin::Execute(argc, argv); }
