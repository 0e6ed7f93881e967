// LZ77, the backbone of methods 1 and 2: block tables, literals and copies
// into the shared window.

#include "ace/decoder_modes.h"

#include <algorithm>
#include <cstring>

namespace vesk::ace {

using namespace decoding;

// ---- LZ77 -----------------------------------------------------------------

void Decoder::ReadBlockTables()
{
    mainTable_.Read(*bits_, kMainWidth, kMainCap);
    lengthTable_.Read(*bits_, kMainWidth, kLengthCap);
    blockLeft_ = bits_->Read(15);
    if (blockLeft_ == 0)
        ThrowCorrupt("LZ77 block without symbols");
    CheckOverrun();
}

void Decoder::CopyFromWindow(uint64_t start, size_t count, uint8_t* out) const
{
    const size_t at = size_t(start & mask_);
    const size_t first = std::min(count, window_.size() - at);
    std::memcpy(out, &window_[at], first);
    if (first < count)
        std::memcpy(out + first, window_.data(), count - first);
}

void Decoder::CopyMatch(size_t count)
{
    uint8_t* w = window_.data();
    const uint64_t src = pos_ - copyDistance_;
    const size_t s = size_t(src & mask_), d = size_t(pos_ & mask_);
    if (!reference_ && s + count <= window_.size() && d + count <= window_.size()) {
        if (copyDistance_ >= count) {
            std::memmove(w + d, w + s, count);
        } else {
            for (size_t i = 0; i < count; ++i)
                w[d + i] = w[s + i];
        }
    } else {
        for (size_t i = 0; i < count; ++i)
            w[(pos_ + i) & mask_] = w[(src + i) & mask_];
    }
    pos_ += count;
    copyLeft_ -= uint32_t(count);
}

size_t Decoder::DecodeLz(size_t limit)
{
    const uint64_t start = pos_;
    auto produced = [&] { return size_t(pos_ - start); };
    if (copyLeft_ > 0)
        CopyMatch(std::min<size_t>(copyLeft_, limit));
    BitReader& in = *bits_;
    while (produced() < limit) {
        if (in.overrun())
            ThrowCorrupt("compressed data end before the file is complete");
        if (blockLeft_ == 0)
            ReadBlockTables();
        const int symbol = DecodeSymbol(mainTable_);
        --blockLeft_;
        if (symbol < 256) {
            if (mustSwitch_)
                ThrowCorrupt("DELTA block not followed by a mode switch");
            PutByte(uint8_t(symbol));
            continue;
        }
        if (symbol == kSwitchSymbol) {
            if (method_ != uint8_t(Method::Blocked))
                ThrowCorrupt("mode switch in an LZ77 (method 1) stream");
            mustSwitch_ = false;
            ReadModeSwitch();
            break;
        }
        if (symbol > kSwitchSymbol)
            ThrowCorrupt("invalid LZ77 symbol");
        if (mustSwitch_)
            ThrowCorrupt("DELTA block not followed by a mode switch");
        uint32_t value;
        uint32_t length;
        if (symbol < 260) {
            const int k = symbol - 256;
            value = distanceCache_[size_t(k)];
            for (int i = k; i > 0; --i)
                distanceCache_[size_t(i)] = distanceCache_[size_t(i - 1)];
            distanceCache_[0] = value;
            length = uint32_t(DecodeSymbol(lengthTable_)) + (k < 2 ? 2 : 3);
        } else {
            const int b = symbol - 260;
            value = b < 2 ? uint32_t(b) : (1u << (b - 1)) + in.Read(b - 1);
            distanceCache_[3] = distanceCache_[2];
            distanceCache_[2] = distanceCache_[1];
            distanceCache_[1] = distanceCache_[0];
            distanceCache_[0] = value;
            length = uint32_t(DecodeSymbol(lengthTable_)) + (value <= 255 ? 2 : value <= 8191 ? 3 : 4);
        }
        const uint64_t distance = uint64_t(value) + 1;
        if (distance > pos_ - historyStart_ || distance > dictionarySize_)
            ThrowCorrupt("copy reaches before the start of the data");
        if (length > rawLeft_ - produced())
            ThrowCorrupt("copy runs past the end of the file");
        copyDistance_ = uint32_t(distance);
        copyLeft_ = length;
        CopyMatch(std::min<size_t>(copyLeft_, limit - produced()));
    }
    const size_t n = produced();
    rawLeft_ -= n;
    rawDone_ += n;
    return n;
}

size_t Decoder::ProduceLz(uint8_t* out, size_t want)
{
    const size_t limit = std::min<size_t>(want, window_.size() / 2);
    const uint64_t start = pos_;
    const size_t n = DecodeLz(std::min<uint64_t>(limit, rawLeft_));
    CopyFromWindow(start, n, out);
    return n;
}

}  // namespace vesk::ace
