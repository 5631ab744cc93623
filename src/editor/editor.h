// The comment editor.
#pragma once

void comment_editor(const char* path);
