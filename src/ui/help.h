// The help viewer.
#pragma once

int help_viewer();
