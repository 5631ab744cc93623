// The core of a build without the 68000 cross compiler carries no system
// ROM: it starts only with content.
#include "packed_assets.h"

const PackedAsset packed_system_rom[] = {{"", nullptr, 0, 0}};
const int packed_system_rom_count = 0;
