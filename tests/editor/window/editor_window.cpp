// The comment editor alone in a real window, for trying it by hand or from
// a script: the screen, pictures and keyboard come up as at start-up, then
// the editor runs on the file named on the command line until it is left.
#include <cstdio>

#include "editor/editor.h"
#include "desktop/app.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s comment-file\n", argv[0]);
        return 2;
    }
    install_front_end();
    if (!video_init()) return 1;
    comment_editor(argv[1]);
    return 0;
}
