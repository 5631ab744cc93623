#include "editor/editor.h"

// Placeholder until the editor lands: returns at once.
void comment_editor(const char*) {}
