#include "ace/huffman.h"

#include <utility>

namespace vesk::ace {
namespace {

void SortRange(std::vector<uint8_t>& key, std::vector<uint16_t>& sym, int lo, int hi)
{
    auto exchange = [&](int a, int b) {
        std::swap(key[a], key[b]);
        std::swap(sym[a], sym[b]);
    };
    const uint8_t pivot = key[hi];
    int i = lo, j = hi;
    do {
        while (i < hi && key[i] > pivot)
            ++i;
        while (j > lo && key[j] < pivot)
            --j;
        if (i <= j) {
            exchange(i, j);
            ++i;
            --j;
        }
    } while (i < j);
    if (lo < j) {
        if (j - lo >= 2)
            SortRange(key, sym, lo, j);
        else if (key[lo] < key[j])
            exchange(lo, j);
    }
    if (i < hi) {
        if (hi - i >= 2)
            SortRange(key, sym, i, hi);
        else if (key[i] < key[hi])
            exchange(i, hi);
    }
}

}  // namespace

void SortWidthsDescending(std::vector<uint8_t>& keys, std::vector<uint16_t>& symbols)
{
    if (keys.size() > 1)
        SortRange(keys, symbols, 0, int(keys.size()) - 1);
}

void HuffmanTable::BuildFromWidths(const std::vector<uint8_t>& widths, int maxWidth)
{
    maxWidth_ = maxWidth;
    const size_t slotCount = size_t(1) << maxWidth;
    slots_.assign(slotCount, kInvalidSlot);
    codes_.clear();
    if (widths.empty())
        ThrowCorrupt("empty Huffman table");

    std::vector<uint8_t> key(widths);
    std::vector<uint16_t> sym(widths.size());
    for (size_t k = 0; k < sym.size(); ++k) {
        if (key[k] > maxWidth)
            ThrowCorrupt("Huffman code too long");
        sym[k] = uint16_t(k);
    }
    SortWidthsDescending(key, sym);

    size_t used = 0;
    while (used < key.size() && key[used] != 0)
        ++used;
    // With fewer than two codes the first sorted symbol decodes with one bit.
    const bool forced = used < 2;
    if (used == 0)
        used = 1;

    size_t next = 0;
    for (size_t pos = used; pos-- > 0;) {
        const int width = key[pos];
        const size_t span = size_t(1) << (maxWidth - width);
        if (span > slotCount - next)
            ThrowCorrupt("oversubscribed Huffman table");
        const int decodeWidth = (forced && pos == 0) ? 1 : width;
        const uint16_t slot = uint16_t(sym[pos] | decodeWidth << 9);
        for (size_t s = 0; s < span; ++s)
            slots_[next + s] = slot;
        if (forced && pos == 0)
            codes_.push_back({sym[pos], 1, uint32_t(next), true, uint32_t(span)});
        else
            codes_.push_back({sym[pos], width, uint32_t(next >> (maxWidth - width))});
        next += span;
    }
}

int HuffmanTable::DecodeReference(BitReader& in) const
{
    const uint32_t window = in.Peek(maxWidth_);
    for (const Code& c : codes_) {
        if (c.forced) {
            if (window >= c.bits && window < c.bits + c.slotSpan) {
                in.Skip(1);
                return c.symbol;
            }
            continue;
        }
        if ((window >> (maxWidth_ - c.width)) == c.bits) {
            in.Skip(c.width);
            return c.symbol;
        }
    }
    ThrowCorrupt("unassigned Huffman code");
}

void HuffmanTable::Read(BitReader& in, int maxWidth, int cap)
{
    int last = int(in.Read(9));
    if (last > cap)
        last = cap;
    const int count = last + 1;
    const int base = int(in.Read(4));
    const int modulus = int(in.Read(4));

    std::vector<uint8_t> auxWidths(size_t(modulus) + 1);
    for (auto& w : auxWidths)
        w = uint8_t(in.Read(3));
    HuffmanTable aux;
    aux.BuildFromWidths(auxWidths, 7);

    std::vector<uint8_t> diff;
    diff.reserve(size_t(count));
    while (int(diff.size()) < count) {
        const int a = aux.Decode(in);
        if (a < modulus) {
            diff.push_back(uint8_t(a));
        } else {
            int zeros = int(in.Read(4)) + 4;
            while (zeros-- > 0 && int(diff.size()) < count)
                diff.push_back(0);
        }
        if (in.overrun())
            ThrowCorrupt("Huffman table runs past the data");
    }

    std::vector<uint8_t> widths(size_t(count), 0);
    if (modulus > 0) {
        int v = 0;
        for (int i = 0; i < count; ++i) {
            v = (v + diff[size_t(i)]) % modulus;
            widths[size_t(i)] = v == 0 ? 0 : uint8_t(v + base);
        }
    }
    BuildFromWidths(widths, maxWidth);
}

}  // namespace vesk::ace
