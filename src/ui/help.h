// The help viewer.
#pragma once

int help_viewer();
// The text unread (it is read again at the next opening) and the view at
// its top.
void help_reset();
