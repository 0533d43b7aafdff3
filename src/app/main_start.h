// Process entry and bring-up.
#pragma once

// The build's model code, shown in the first log line.
#define PELVAR_MODEL_CODE "pelvar"

// Starts the core services and the task set; never returns.
void Main(void);
// The process entry: command line, then Main.
int PELVAR_nMain(int argc, char** argv);
