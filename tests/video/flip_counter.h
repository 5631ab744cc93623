#pragma once

// SDL_Flip calls made so far by this test program.
extern int sdl_flips;
