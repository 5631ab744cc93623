// The editor's screen: the visible part of the document over the help
// picture, and the blinking cursor bar.
#pragma once

// Background and text.
void draw_document();
// The cursor bar, blinking half a second on and off, solid while moving.
void draw_cursor();
