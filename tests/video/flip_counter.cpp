// Counts the screen flips of the code under test. The dummy video driver
// shows nothing, so the tests see a flip by standing in for SDL_Flip: a
// definition in the test program takes precedence over the shared
// library's, and hands each call on to it.
#include "flip_counter.h"

#include <SDL.h>
#include <dlfcn.h>

int sdl_flips;

extern "C" int SDL_Flip(SDL_Surface* screen) {
    using Flip = int (*)(SDL_Surface*);
    static const Flip library_flip = reinterpret_cast<Flip>(dlsym(RTLD_NEXT, "SDL_Flip"));
    sdl_flips++;
    return library_flip ? library_flip(screen) : -1;
}
