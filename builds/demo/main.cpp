// gloz4-pc-demo and gloz4-palm-demo: one source, linked with each build.
#include "builds/demo/demoRunner.h"

int main(int argc, char** argv) { return demoMain(argc, argv); }
