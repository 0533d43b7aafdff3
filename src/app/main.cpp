// pelvar: the application of the sonar fish finder and chart plotter.
#include "system/main_start.h"

int main(int argc, char** argv) { return PELVAR_nMain(argc, argv); }
