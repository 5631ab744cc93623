// The splash screen shown while the program starts.
#pragma once

// The splash picture with the version, twice (one per display buffer), left
// up for 50 polls of the pad or until X or START is pressed.
void show_splash();
