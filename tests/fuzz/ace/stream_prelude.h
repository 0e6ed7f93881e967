#pragma once

// Builds the start of a method-2 stream that switches straight into one
// block mode, so the fuzzer's bytes land in that mode's decoder.

#include "ace/huffman.h"

#include <cstdint>
#include <vector>

namespace vesk::ace::fuzz {

class BitWriter {
public:
    void Bits(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            word_ = (word_ << 1) | ((value >> i) & 1);
            if (++filled_ == 32) {
                for (int k = 0; k < 4; ++k)
                    out_.push_back(uint8_t(word_ >> (8 * k)));
                word_ = 0;
                filled_ = 0;
            }
        }
    }
    // Width table with base 0, modulus max+1 and a flat auxiliary code.
    void Table(const std::vector<uint8_t>& widths)
    {
        int maxWidth = 0;
        for (uint8_t w : widths)
            maxWidth = w > maxWidth ? w : maxWidth;
        const int modulus = maxWidth + 1;
        Bits(uint32_t(widths.size() - 1), 9);
        Bits(0, 4);
        Bits(uint32_t(modulus), 4);
        std::vector<uint8_t> aux(size_t(modulus) + 1, 4);
        for (uint8_t w : aux)
            Bits(w, 3);
        HuffmanTable table;
        table.BuildFromWidths(aux, 7);
        int previous = 0;
        for (uint8_t w : widths) {
            Symbol(table, (w - previous + modulus) % modulus);
            previous = w;
        }
    }
    void Symbol(const HuffmanTable& table, int symbol)
    {
        for (const auto& c : table.codes())
            if (c.symbol == symbol) {
                Bits(c.bits, c.width);
                return;
            }
    }
    std::vector<uint8_t> Finish()
    {
        while (filled_ != 0)
            Bits(0, 1);
        return out_;
    }

private:
    uint32_t word_ = 0;
    int filled_ = 0;
    std::vector<uint8_t> out_;
};

// One LZ77 block of a single symbol, the switch into `mode`; the fuzzer's
// bytes follow bit for bit (mode parameters included).
inline std::vector<uint8_t> ModeStream(int mode, const uint8_t* data, size_t size)
{
    BitWriter w;
    std::vector<uint8_t> main(284, 0);
    main[0] = 1;
    main[283] = 1;
    HuffmanTable table;
    table.BuildFromWidths(main, 11);
    w.Table(main);
    w.Table({1, 1});
    w.Bits(1, 15);
    w.Symbol(table, 283);
    w.Bits(uint32_t(mode), 8);
    for (size_t i = 0; i < size; ++i)
        w.Bits(data[i], 8);
    return w.Finish();
}

}  // namespace vesk::ace::fuzz
