// The pictures, keyboard skins and help text the core carries inside itself,
// compressed with zlib (generated at build time by tools/pack-assets.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct PackedAsset {
    const char* name;  // relative, as base/paths.h names assets
    const unsigned char* data;
    size_t packed_size;
    size_t size;  // once inflated
};
extern const PackedAsset packed_assets[];
extern const int packed_asset_count;

// The table as base/paths.h's embedded assets: each one inflated at its first
// use and kept for the life of the process.
struct EmbeddedAssets;
EmbeddedAssets packed_asset_source();

// Graphite's own system ROM, packed the same way where the build had one
// (count 1, named "system.rom"); count 0 where it had none.
extern const PackedAsset packed_system_rom[];
extern const int packed_system_rom_count;

// One entry inflated into `out`; false when its bytes do not inflate to its
// size.
bool inflate_packed(const PackedAsset& asset, std::vector<uint8_t>& out);
