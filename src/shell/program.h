// The whole program as a fresh process has it.
#pragma once

// Everything as a fresh process starts it: the debugger server, the
// headless runner's script and everything the SDL program has (the machine,
// the settings record and the paths, the front end, the platform's hooks),
// with the program's wiring installed again. Every test begins here.
void program_state_reset();
