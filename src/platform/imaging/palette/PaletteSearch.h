#pragma once

// Colour look-ups shared by the colour quantizers: an exact set of up to 256 colours and a
// nearest-entry search over a palette.

#include <QRgb>

#include <array>
#include <cstdint>
#include <vector>

namespace fw::imaging {

/// 0x00RRGGBB of a blue-green-red pixel.
inline std::uint32_t packBgr(const unsigned char* p)
{
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

/// Open-addressed set of at most 256 colours (0x00RRGGBB) with a small number for each.
class SmallColourTable {
public:
    static constexpr std::uint32_t kSlots = 1024; // load factor <= 1/4

    SmallColourTable() { keys_.fill(0); }

    /// The number of `rgb`, inserting it as the next number when new; -1 when the table
    /// already holds `limit` colours.
    int findOrAdd(std::uint32_t rgb, int limit)
    {
        std::uint32_t slot = hash(rgb);
        while (true) {
            if (keys_[slot] == 0) {
                if (count_ >= limit)
                    return -1;
                keys_[slot] = rgb | kUsed;
                values_[slot] = std::uint8_t(count_);
                colours_[std::size_t(count_)] = rgb;
                return count_++;
            }
            if (keys_[slot] == (rgb | kUsed))
                return values_[slot];
            slot = (slot + 1) & (kSlots - 1);
        }
    }
    /// Adds `rgb` with a number of the caller's choice (kept when the colour is already there).
    void insert(std::uint32_t rgb, std::uint8_t value)
    {
        std::uint32_t slot = hash(rgb);
        while (keys_[slot] != 0) {
            if (keys_[slot] == (rgb | kUsed))
                return;
            slot = (slot + 1) & (kSlots - 1);
        }
        keys_[slot] = rgb | kUsed;
        values_[slot] = value;
        if (count_ < 256)
            colours_[std::size_t(count_)] = rgb;
        ++count_;
    }
    /// The number of `rgb`, -1 when absent.
    int find(std::uint32_t rgb) const
    {
        std::uint32_t slot = hash(rgb);
        while (keys_[slot] != 0) {
            if (keys_[slot] == (rgb | kUsed))
                return values_[slot];
            slot = (slot + 1) & (kSlots - 1);
        }
        return -1;
    }
    int count() const { return count_; }
    /// The i-th colour added by findOrAdd().
    std::uint32_t colour(int i) const { return colours_[std::size_t(i)]; }

private:
    static constexpr std::uint32_t kUsed = 0x1000000u;
    static std::uint32_t hash(std::uint32_t rgb) { return (rgb * 2654435761u) >> 22; }

    std::array<std::uint32_t, kSlots> keys_;
    std::array<std::uint8_t, kSlots> values_{};
    std::array<std::uint32_t, 256> colours_{};
    int count_ = 0;
};

/// Nearest palette entry by squared RGB distance; among equally near entries the lowest
/// index wins, so a colour that is in the palette always finds its own (first) entry.
/// The entries are searched in green order from the query's green, stopping on each side
/// once green alone is farther than the best found.
class PaletteSearch {
public:
    PaletteSearch() = default;
    PaletteSearch(const QRgb* palette, int count) { reset(palette, count); }

    void reset(const QRgb* palette, int count);

    /// Index of the nearest entry; its squared distance in `distance` when given. A `hint`
    /// (an entry likely to be near, such as the answer for a similar colour) speeds the search
    /// without changing its answer.
    int nearest(int r, int g, int b, int* distance = nullptr, int hint = -1) const;

private:
    struct Entry {
        int r, g, b, index;
    };
    std::vector<Entry> entries_;
    std::vector<QRgb> colours_; ///< by palette index
    std::array<int, 256> start_{};
};

/// Nearest palette entry (as PaletteSearch answers it) for mapping whole images: colour space
/// is cut into 8 x 8 x 8 boxes, and the first query in a box lists the entries that can be
/// nearest to any colour in it (those no farther from the box than the farthest corner of the
/// entry that is nearest at worst), by distance; a query then looks at a handful of entries.
/// A direct-mapped cache of recent answers makes flat areas one look-up a pixel.
class NearestColour {
public:
    NearestColour(const QRgb* palette, int count);

    int operator()(int r, int g, int b)
    {
        const std::uint32_t key = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
        const std::uint32_t slot = (key * 2654435761u) >> 20;
        if (cacheKeys_[slot] == key)
            return cacheValues_[slot];
        const int index = search(r, g, b);
        cacheKeys_[slot] = key;
        cacheValues_[slot] = std::uint8_t(index);
        return index;
    }

private:
    static constexpr std::uint32_t kCacheSize = 1u << 12;
    static constexpr int kBoxShift = 5; // 32 values a side, 8 boxes a channel
    static constexpr int kBoxes = 1 << (3 * (8 - kBoxShift));

    struct Candidate {
        int r, g, b, index, nearest; ///< `nearest`: squared distance from the box
    };
    int search(int r, int g, int b);
    void listBox(int box);

    std::vector<QRgb> palette_;
    std::vector<Candidate> candidates_;
    std::array<int, kBoxes> boxStart_;
    std::array<int, kBoxes> boxCount_{};
    std::vector<std::uint32_t> cacheKeys_;
    std::vector<std::uint8_t> cacheValues_;
};

} // namespace fw::imaging
