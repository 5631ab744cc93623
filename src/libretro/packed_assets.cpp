/*
 * Looks packed assets up by name and hands out pointers into a cache of inflated copies. The first
 * request for an entry inflates it into the slot with its table index, and later ones reuse that
 * slot. One mutex covers both the check and the filling.
 */
#include "packed_assets.h"

#include <zlib.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "base/paths.h"

namespace {

// Inflated copies, by table index; empty until first asked for. The core
// keeps them across content loads: they never change.
std::vector<std::vector<uint8_t>> inflated;
std::mutex inflating;

bool find(const char* name, const uint8_t** data, size_t* size) {
    for (int i = 0; i < packed_asset_count; i++) {
        const PackedAsset& a = packed_assets[i];
        if (std::strcmp(a.name, name) != 0) continue;
        std::lock_guard<std::mutex> hold(inflating);
        // Sized just once, so pointers handed out earlier stay valid.
        if (inflated.empty()) inflated.resize(static_cast<size_t>(packed_asset_count));
        std::vector<uint8_t>& out = inflated[static_cast<size_t>(i)];
        // A failed inflation leaves the slot empty, so the next request tries again.
        if (out.empty() && !inflate_packed(a, out)) return false;
        *data = out.data();
        *size = out.size();
        return true;
    }
    return false;
}

const char* name_at(int index) { return index >= 0 && index < packed_asset_count ? packed_assets[index].name : nullptr; }

}  // namespace

bool inflate_packed(const PackedAsset& asset, std::vector<uint8_t>& out) {
    std::vector<uint8_t> bytes(asset.size);
    uLongf n = asset.size;
    // A stream shorter than declared fails on n, a longer one on the return code.
    if (uncompress(bytes.data(), &n, asset.data, asset.packed_size) != Z_OK || n != asset.size) return false;
    out = std::move(bytes);
    return true;
}

EmbeddedAssets packed_asset_source() {
    EmbeddedAssets source;
    source.find = find;
    source.name_at = name_at;
    return source;
}
