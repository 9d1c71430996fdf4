#include "cmd/app.h"

int main(int argc, char** argv) { return plovrin::Execute(argc, argv); }
