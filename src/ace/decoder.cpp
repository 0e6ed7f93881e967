#include "ace/decoder.h"

#include "ace/error.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace vesk::ace {
namespace {

constexpr int kMainWidth = 11;
constexpr int kMainCap = 284;
constexpr int kLengthCap = 255;
constexpr int kSoundWidth = 10;
constexpr int kSoundCap = 289;
constexpr int kSwitchSymbol = 283;
constexpr int kSoundSwitchSymbol = 288;
constexpr unsigned kMinWindowBits = 16;
constexpr uint32_t kMaxDeltaLength = 65536;
constexpr uint32_t kMaxPicWidth = 1u << 20;
constexpr uint32_t kMaxPicPlanes = 64;
constexpr uint32_t kMaxGolombOnes = 1u << 16;

int SignedByte(int x) { return int(int8_t(uint8_t(x & 0xFF))); }

int BitLength(uint32_t x) { return int(std::bit_width(x)); }

}  // namespace

// Adaptive predictor state of one SOUND channel.
struct Decoder::SoundChannel {
    int state = 0, run = 0, amc = 0, amu = 0, last = 0, count = 0;
    int dc[4] = {}, coef[4] = {}, acc[9] = {}, pdc[2] = {}, lpdc[2] = {};

    int Predict() const
    {
        int sum = 8 * last;
        for (int i = 0; i < 4; ++i)
            sum += coef[i] * dc[i];
        return (sum >> 3) & 0xFF;
    }
};

struct Decoder::SoundState {
    BlockMode mode;
    int channels;
    SoundChannel channel[3];
    HuffmanTable models[9];
    uint32_t symbolsLeft = 0;
    uint32_t runIndex = 0;  // bytes since the last switch symbol
};

// Context-modelled image rows.
struct Decoder::PicState {
    struct Context {
        int used = 0, pnum = 0, avg = 4;
        int err[4] = {};
    };
    uint32_t width = 0, planes = 0;
    std::vector<Context> contexts[2];
    std::vector<uint8_t> prev, cur;  // `planes` guard bytes on each side
    std::vector<uint8_t> row;
    size_t rowPos = 0;
};

Decoder::Decoder(unsigned maxDictionaryBits) : maxDictionaryBits_(std::min(maxDictionaryBits, kMaxDictionaryBits)) {}
Decoder::~Decoder() = default;

void Decoder::EnsureWindow(unsigned bits)
{
    const unsigned windowBits = std::max(bits, kMinWindowBits);
    const size_t wanted = size_t(1) << windowBits;
    if (window_.size() >= wanted)
        return;
    std::vector<uint8_t> grown(wanted, 0);
    const uint64_t newMask = wanted - 1;
    const uint64_t keep = std::min<uint64_t>(pos_, window_.size());
    for (uint64_t p = pos_ - keep; p < pos_; ++p)
        grown[p & newMask] = window_[p & mask_];
    window_.swap(grown);
    mask_ = newMask;
}

void Decoder::StartFile(ByteSource& packed, uint8_t method, unsigned dictionaryBits, uint64_t originalSize,
                        bool keepHistory)
{
    if (method > uint8_t(Method::Blocked))
        throw AceError(ErrorKind::UnsupportedMethod, "unknown compression method " + std::to_string(method));
    if (method != uint8_t(Method::Stored) && (dictionaryBits > maxDictionaryBits_ || dictionaryBits < kMinDictionaryBits))
        throw AceError(ErrorKind::UnsupportedDictionary,
                       "dictionary of 2^" + std::to_string(dictionaryBits) + " bytes is beyond the limit");
    EnsureWindow(method == uint8_t(Method::Stored) ? kMinWindowBits : dictionaryBits);
    if (!keepHistory)
        historyStart_ = pos_;
    dictionarySize_ = uint64_t(1) << dictionaryBits;
    source_ = &packed;
    method_ = method;
    outputLeft_ = rawLeft_ = originalSize;
    rawDone_ = 0;
    bits_.reset();
    if (method != uint8_t(Method::Stored) && originalSize > 0)
        bits_ = std::make_unique<BitReader>(&packed);
    blockLeft_ = 0;
    distanceCache_ = {};
    copyLeft_ = copyDistance_ = 0;
    mode_ = BlockMode::Lz77;
    switchPending_ = false;
    mustSwitch_ = false;
    pending_.clear();
    pendingPos_ = 0;
    stage_.clear();
    scanPos_ = 0;
    stageOffset_ = 0;
    exeMode_ = 0;
    deltaSum_ = 0;
    deltaFilled_ = deltaLength_ = deltaDistance_ = 0;
    sound_.reset();
    pic_.reset();
    modesSeen_ = method == uint8_t(Method::Blocked) ? 1u : 0u;
}

void Decoder::CheckOverrun() const
{
    if (bits_ && bits_->overrun())
        ThrowCorrupt("compressed data end before the file is complete");
}

size_t Decoder::EmitPending(uint8_t* out, size_t size)
{
    const size_t n = std::min(size, pending_.size() - pendingPos_);
    std::memcpy(out, pending_.data() + pendingPos_, n);
    pendingPos_ += n;
    if (pendingPos_ == pending_.size()) {
        pending_.clear();
        pendingPos_ = 0;
    }
    return n;
}

size_t Decoder::Read(uint8_t* out, size_t size)
{
    size_t n = 0;
    while (n < size && outputLeft_ > 0) {
        if (pendingPos_ < pending_.size()) {
            const size_t k = EmitPending(out + n, std::min<uint64_t>(size - n, outputLeft_));
            n += k;
            outputLeft_ -= k;
            continue;
        }
        const size_t want = size_t(std::min<uint64_t>(size - n, outputLeft_));
        size_t got = 0;
        if (method_ == uint8_t(Method::Stored)) {
            got = ProduceStored(out + n, want);
        } else {
            CheckOverrun();
            switch (mode_) {
            case BlockMode::Lz77:
                got = ProduceLz(out + n, want);
                break;
            case BlockMode::Exe:
                ProduceExe(want);
                break;
            case BlockMode::Delta:
                ProduceDelta();
                break;
            case BlockMode::Pic:
                got = ProducePic(out + n, want);
                break;
            default:
                got = ProduceSound(out + n, want);
                break;
            }
            if (switchPending_) {
                switchPending_ = false;
                EnterMode(nextMode_, nextParam1_, nextParam2_);
            }
        }
        n += got;
        outputLeft_ -= got;
        if (outputLeft_ > 0 && rawLeft_ == 0 && pendingPos_ == pending_.size() && stage_.empty())
            ThrowCorrupt("decoder produced fewer bytes than the file holds");
    }
    return n;
}

void Decoder::Discard()
{
    std::vector<uint8_t> scratch(64 * 1024);
    while (Read(scratch.data(), scratch.size()) > 0) {
    }
}

// ---- stored ---------------------------------------------------------------

size_t Decoder::ProduceStored(uint8_t* out, size_t want)
{
    size_t got = 0;
    while (got < want) {
        const size_t k = source_->Read(out + got, want - got);
        if (k == 0)
            ThrowCorrupt("stored data shorter than the file");
        got += k;
    }
    // Stored files feed the window too: later solid members may copy from them.
    for (size_t i = 0; i < got;) {
        const size_t at = size_t(pos_ & mask_);
        const size_t run = std::min(got - i, window_.size() - at);
        std::memcpy(&window_[at], out + i, run);
        pos_ += run;
        i += run;
    }
    rawLeft_ -= got;
    rawDone_ += got;
    return got;
}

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

// ---- mode switches ----------------------------------------------------------

void Decoder::ReadModeSwitch()
{
    const uint32_t mode = bits_->Read(8);
    if (mode > uint32_t(BlockMode::Pic))
        ThrowCorrupt("unknown block mode");
    nextMode_ = BlockMode(mode);
    nextParam1_ = nextParam2_ = 0;
    if (nextMode_ == BlockMode::Delta) {
        nextParam1_ = bits_->Read(8);
        nextParam2_ = bits_->Read(17);
    } else if (nextMode_ == BlockMode::Exe) {
        nextParam1_ = bits_->Read(8);
    }
    switchPending_ = true;
}

void Decoder::FlushExeStage()
{
    pending_.insert(pending_.end(), stage_.begin(), stage_.end());
    stage_.clear();
    scanPos_ = 0;
}

void Decoder::EnterMode(BlockMode mode, uint32_t param1, uint32_t param2)
{
    modesSeen_ |= 1u << unsigned(mode);
    const bool sameExe = mode_ == BlockMode::Exe && mode == BlockMode::Exe && exeMode_ == param1;
    if (mode_ == BlockMode::Exe && !sameExe)
        FlushExeStage();
    const BlockMode previous = mode_;
    mode_ = mode;
    switch (mode) {
    case BlockMode::Lz77:
        break;
    case BlockMode::Delta:
        if (param1 == 0 || param2 == 0 || param2 > kMaxDeltaLength || param2 % param1 != 0)
            ThrowCorrupt("invalid DELTA parameters");
        deltaDistance_ = param1;
        deltaLength_ = param2;
        deltaFilled_ = 0;
        deltaBlock_.resize(param2);
        break;
    case BlockMode::Exe:
        if (!sameExe) {
            exeMode_ = param1;
            stageOffset_ = rawDone_;
        }
        break;
    case BlockMode::Pic:
        if (previous != BlockMode::Pic || !pic_) {
            auto pic = std::make_unique<PicState>();
            pic->width = ReadGolombRice(12);
            pic->planes = ReadGolombRice(2);
            if (pic->width == 0 || pic->width > kMaxPicWidth || pic->planes == 0 || pic->planes > kMaxPicPlanes)
                ThrowCorrupt("invalid PIC dimensions");
            for (auto& set : pic->contexts)
                set.assign(365, PicState::Context{});
            pic->prev.assign(pic->width + 2 * pic->planes, 0);
            pic->cur = pic->prev;
            pic->rowPos = pic->width;  // no row buffered
            pic_ = std::move(pic);
        }
        break;
    default:
        if (previous != mode || !sound_) {
            sound_ = std::make_unique<SoundState>();
            sound_->mode = mode;
            sound_->channels = mode == BlockMode::Sound8 ? 1 : mode == BlockMode::Sound16 ? 2 : 3;
        }
        sound_->runIndex = 0;
        break;
    }
}

// ---- EXE --------------------------------------------------------------------

void Decoder::ScanExeStage()
{
    uint8_t* s = stage_.data();
    const size_t n = stage_.size();
    size_t p = scanPos_;
    while (p + 4 < n) {
        const uint8_t op = s[p];
        if (op == 0xE8 && exeMode_ != 0) {
            const uint32_t where = uint32_t(stageOffset_ + p);
            uint32_t v = LoadLe32(s + p + 1) - where;
            s[p + 1] = uint8_t(v);
            s[p + 2] = uint8_t(v >> 8);
            s[p + 3] = uint8_t(v >> 16);
            s[p + 4] = uint8_t(v >> 24);
            p += 5;
        } else if (op == 0xE8 || op == 0xE9) {
            const uint16_t where = uint16_t(stageOffset_ + p);
            const uint16_t v = uint16_t(LoadLe16(s + p + 1) - where);
            s[p + 1] = uint8_t(v);
            s[p + 2] = uint8_t(v >> 8);
            p += 3;
        } else {
            ++p;
        }
    }
    // Bytes before p are final; keep the rest for the next scan.
    pending_.insert(pending_.end(), stage_.begin(), stage_.begin() + std::ptrdiff_t(p));
    stage_.erase(stage_.begin(), stage_.begin() + std::ptrdiff_t(p));
    stageOffset_ += p;
    scanPos_ = 0;
}

size_t Decoder::ProduceExe(size_t want)
{
    const size_t limit = std::min<size_t>({want, window_.size() / 2, size_t(rawLeft_)});
    const uint64_t start = pos_;
    const size_t n = limit ? DecodeLz(limit) : 0;
    const size_t old = stage_.size();
    stage_.resize(old + n);
    CopyFromWindow(start, n, stage_.data() + old);
    ScanExeStage();
    if (rawLeft_ == 0 && !switchPending_)
        FlushExeStage();  // file ends in EXE mode: the tail stays as decoded
    return 0;
}

// ---- DELTA ------------------------------------------------------------------

size_t Decoder::ProduceDelta()
{
    const uint64_t start = pos_;
    const size_t n = DecodeLz(std::min<uint64_t>(deltaLength_ - deltaFilled_, rawLeft_));
    if (switchPending_)
        ThrowCorrupt("mode switch inside a DELTA block");
    CopyFromWindow(start, n, deltaBlock_.data() + deltaFilled_);
    deltaFilled_ += uint32_t(n);
    if (deltaFilled_ < deltaLength_) {
        if (rawLeft_ == 0)
            ThrowCorrupt("DELTA block runs past the end of the file");
        return 0;
    }
    if (copyLeft_ > 0)
        ThrowCorrupt("copy runs past a DELTA block");
    for (uint32_t i = 0; i < deltaLength_; ++i) {
        deltaSum_ = uint8_t(deltaSum_ + deltaBlock_[i]);
        deltaBlock_[i] = deltaSum_;
    }
    const uint32_t planeSize = deltaLength_ / deltaDistance_;
    const size_t base = pending_.size();
    pending_.resize(base + deltaLength_);
    uint8_t* out = pending_.data() + base;
    for (uint32_t i = 0; i < planeSize; ++i)
        for (uint32_t j = 0; j < deltaDistance_; ++j)
            *out++ = deltaBlock_[j * planeSize + i];
    mode_ = BlockMode::Lz77;
    mustSwitch_ = true;
    return 0;
}

// ---- SOUND ------------------------------------------------------------------

void Decoder::ReadSoundTables()
{
    SoundState& s = *sound_;
    for (int m = 0; m < 3 * s.channels; ++m)
        s.models[m].Read(*bits_, kSoundWidth, kSoundCap);
    s.symbolsLeft = bits_->Read(15);
    if (s.symbolsLeft == 0)
        ThrowCorrupt("SOUND block without symbols");
    CheckOverrun();
}

int Decoder::SoundResidual(int channel, bool& switched)
{
    SoundState& s = *sound_;
    SoundChannel& c = s.channel[channel];
    if (c.state != 2) {
        if (s.symbolsLeft == 0)
            ReadSoundTables();
        const int model = 3 * channel + (c.state == 1 ? 2 : c.amu);
        const int symbol = DecodeSymbol(s.models[model]);
        --s.symbolsLeft;
        if (symbol == kSoundSwitchSymbol) {
            switched = true;
            return 0;
        }
        if (symbol > kSoundSwitchSymbol)
            ThrowCorrupt("invalid SOUND symbol");
        if (c.state == 1) {
            c.state = 0;
            return symbol;
        }
        if (symbol >= 32) {
            const int v = symbol - 32;
            c.amc = ((c.amc * 7) >> 3) + v;
            c.amu = c.amc > 40 ? 1 : 0;
            return v;
        }
        c.run = symbol;
        c.state = 2;
    }
    if (c.run == 0)
        c.state = 1;
    else
        --c.run;
    return 0;
}

uint8_t Decoder::SoundByte(int channel, int residual)
{
    SoundChannel& c = sound_->channel[channel];
    const int e = (residual & 1) ? 255 - (residual >> 1) : residual >> 1;
    const int predicted = c.Predict();
    const int base = c.pdc[0] > c.pdc[1] ? (c.last & 0xFF) : predicted;
    const uint8_t b = uint8_t(e + base);
    const int x = SignedByte(b);

    ++c.count;
    const int pd = 8 * SignedByte(predicted - x);
    for (int i = 0; i < 4; ++i) {
        c.acc[2 * i] += std::abs(pd - c.dc[i]);
        c.acc[2 * i + 1] += std::abs(pd + c.dc[i]);
    }
    c.acc[8] += std::abs(pd);
    c.pdc[0] += BitLength(uint32_t(std::abs(SignedByte(predicted - x))));
    c.pdc[1] += BitLength(uint32_t(std::abs(SignedByte(c.last - x))));
    const int delta = SignedByte(x - c.last);
    c.last = x;
    if (c.count % 32 == 0) {
        int k = 0;
        for (int i = 1; i < 9; ++i)
            if (c.acc[i] < c.acc[k])
                k = i;
        std::fill(std::begin(c.acc), std::end(c.acc), 0);
        if (k != 8) {
            const int j = k >> 1;
            if ((k & 1) == 0 && c.coef[j] >= -16)
                --c.coef[j];
            else if ((k & 1) == 1 && c.coef[j] <= 16)
                ++c.coef[j];
        }
        if (c.count % 256 == 0) {
            for (int t = 0; t < 2; ++t) {
                c.pdc[t] -= c.lpdc[t];
                c.lpdc[t] = c.pdc[t];
            }
        }
    }
    c.dc[3] = c.dc[2];
    c.dc[2] = c.dc[1];
    c.dc[1] = delta - c.dc[0];
    c.dc[0] = delta;
    return b;
}

size_t Decoder::ProduceSound(uint8_t* out, size_t want)
{
    static constexpr int kChannelOf[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 0, 2}, {1, 0, 2, 0}};
    SoundState& s = *sound_;
    const int row = int(s.mode) - int(BlockMode::Sound8);
    size_t n = 0;
    while (n < want) {
        if (bits_->overrun())
            ThrowCorrupt("compressed data end before the file is complete");
        const int channel = kChannelOf[row][s.runIndex & 3];
        bool switched = false;
        const int residual = SoundResidual(channel, switched);
        if (switched) {
            ReadModeSwitch();
            break;
        }
        const uint8_t b = SoundByte(channel, residual);
        PutByte(b);
        out[n++] = b;
        ++s.runIndex;
    }
    rawLeft_ -= n;
    rawDone_ += n;
    return n;
}

// ---- PIC --------------------------------------------------------------------

uint32_t Decoder::ReadGolombRice(int k)
{
    uint32_t value = bits_->Read(k);
    uint32_t ones = 0;
    while (bits_->ReadBit()) {
        if (++ones > kMaxGolombOnes || bits_->overrun())
            ThrowCorrupt("Golomb-Rice code too long");
    }
    return value + (ones << k);
}

namespace {

int Gradient(int y)
{
    if (y <= -21) return -4;
    if (y <= -7) return -3;
    if (y <= -3) return -2;
    if (y <= -1) return -1;
    if (y == 0) return 0;
    if (y <= 2) return 1;
    if (y <= 6) return 2;
    if (y <= 20) return 3;
    return 4;
}

int ErrorCost(int y)
{
    const int s = SignedByte(y);
    return s < 0 ? BitLength(uint32_t(-2 * s - 1)) : BitLength(uint32_t(2 * s));
}

int Reference(int t, int v, int ref)
{
    if (t == 0)
        return v;
    if (t == 1)
        return (v - ref + 128) & 0xFF;
    return (v - ((SignedByte(ref) * 11) >> 4) + 128) & 0xFF;
}

}  // namespace

void Decoder::DecodePicRow()
{
    PicState& pic = *pic_;
    const int planes = int(pic.planes);
    const int width = int(pic.width);
    uint8_t* prev = pic.prev.data() + planes;
    uint8_t* cur = pic.cur.data() + planes;
    for (int q = 0; q < planes; ++q) {
        int t = 0;
        if (q > 0) {
            t = int(bits_->Read(2));
            if (t == 3)
                ThrowCorrupt("invalid PIC plane predictor");
        }
        auto& contexts = pic.contexts[q == 0 ? 0 : 1];
        int a = t == 0 ? 0 : 128, b = a, c = a, x = a;
        int d = Reference(t, prev[q], prev[q - 1]);
        for (int col = q; col < width; col += planes) {
            c = a;
            a = d;
            b = x;
            d = Reference(t, prev[col + planes], prev[col + planes - 1]);
            const int ctx = std::abs(81 * Gradient(d - a) + 9 * Gradient(a - c) + Gradient(c - b));
            PicState::Context& cx = contexts[size_t(ctx)];
            ++cx.used;
            const int k = BitLength(uint32_t(cx.avg / cx.used));
            const uint32_t m = ReadGolombRice(k) & 0xFF;
            const int eps = (m & 1) ? -int(m >> 1) - 1 : int(m >> 1);
            const int p[4] = {a, b, (a + b) >> 1, (a + b - c) & 0xFF};
            x = (p[cx.pnum] + eps) & 0xFF;
            bool halve = false;
            int best = 0;
            for (int i = 0; i < 4; ++i) {
                cx.err[i] += ErrorCost(x - p[i]);
                if (cx.err[i] < cx.err[best])
                    best = i;
                if (cx.err[i] >= 128)
                    halve = true;
            }
            cx.pnum = best;
            if (halve)
                for (int& e : cx.err)
                    e >>= 1;
            cx.avg += std::abs(eps);
            if (cx.used == 128) {
                cx.used = 64;
                cx.avg >>= 1;
            }
            if (t == 0)
                cur[col] = uint8_t(x);
            else if (t == 1)
                cur[col] = uint8_t(x + cur[col - 1] - 128);
            else
                cur[col] = uint8_t(x + ((SignedByte(cur[col - 1]) * 11) >> 4) - 128);
        }
        if (bits_->overrun())
            ThrowCorrupt("compressed data end before the file is complete");
    }
    pic.row.assign(cur, cur + width);
    pic.prev.swap(pic.cur);
    pic.rowPos = 0;
}

size_t Decoder::ProducePic(uint8_t* out, size_t want)
{
    PicState& pic = *pic_;
    size_t n = 0;
    while (n < want) {
        if (pic.rowPos >= pic.row.size() || pic.row.empty()) {
            if (bits_->overrun())
                ThrowCorrupt("compressed data end before the file is complete");
            if (!bits_->ReadBit()) {
                ReadModeSwitch();
                break;
            }
            DecodePicRow();
        }
        const size_t k = std::min(want - n, pic.row.size() - pic.rowPos);
        for (size_t i = 0; i < k; ++i) {
            const uint8_t b = pic.row[pic.rowPos + i];
            PutByte(b);
            out[n + i] = b;
        }
        pic.rowPos += k;
        n += k;
    }
    rawLeft_ -= n;
    rawDone_ += n;
    return n;
}

// ---- comments ---------------------------------------------------------------

std::string DecodeComment(const std::vector<uint8_t>& packed)
{
    MemorySource source(packed);
    BitReader in(&source, packed.size() + 16);
    const uint32_t size = in.Read(15);
    HuffmanTable table;
    table.Read(in, kMainWidth, kMainCap);
    std::string text;
    text.reserve(size + 260);
    uint32_t lastPos[511] = {};
    uint32_t src = 0;
    while (text.size() < size) {
        if (in.overrun())
            ThrowCorrupt("comment data end early");
        if (text.size() >= 2) {
            const size_t h = size_t(uint8_t(text[text.size() - 1])) + uint8_t(text[text.size() - 2]);
            src = lastPos[h];
            lastPos[h] = uint32_t(text.size());
        }
        const int symbol = table.Decode(in);
        if (symbol < 256) {
            text.push_back(char(symbol));
            continue;
        }
        const int count = symbol - 256 + 2;
        if (symbol > 256 + 28)
            ThrowCorrupt("invalid comment symbol");
        for (int i = 0; i < count; ++i) {
            if (src >= text.size())
                ThrowCorrupt("comment copy from beyond the text");
            text.push_back(text[src++]);
        }
    }
    text.resize(size);
    return text;
}

}  // namespace vesk::ace
