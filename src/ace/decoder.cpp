// The decoder's members and modes: start of a file, the pull loop, stored data
// and the switches between the modes of method 2.

#include "ace/decoder_modes.h"
#include "platform/memory.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vesk::ace {

using namespace decoding;

Decoder::Decoder(unsigned maxDictionaryBits) : maxDictionaryBits_(std::min(maxDictionaryBits, kMaxDictionaryBits)) {}
Decoder::~Decoder() = default;

// The window's final size is that of the largest dictionary seen, but it is
// grown to it only as the data needs: a member of a few kilobytes with a
// 4 MiB dictionary never allocates 4 MiB.
void Decoder::RaiseWindowLimit(unsigned bits) {
  windowLimit_ = std::max(windowLimit_, size_t(1) << std::max(bits, kMinWindowBits));
}

// Windows from this size on come as fresh pages from the system, which are
// asked for in one go rather than faulted in one by one.
constexpr size_t kPrepareWindowBytes = size_t(1) << 20;

// Makes room for `reach` more bytes: the window must then hold everything from
// the start of the current history to the new end, or be at its limit (where
// the dictionary size bounds every copy anyway).
void Decoder::ReserveWindow(uint64_t reach) {
  const uint64_t history = pos_ - historyStart_;
  // (A member's size comes from its header: any 64-bit value.)
  const size_t wanted = reach >= windowLimit_ || history + reach >= windowLimit_
                            ? windowLimit_
                            : std::max(std::bit_ceil(size_t(history + reach)), size_t(1) << kMinWindowBits);
  if (window_.size() >= wanted) return;
  ByteBuffer grown(wanted, decoding::kCopyOvershoot);
  const uint64_t newMask = wanted - 1;
  const uint64_t keep = std::min<uint64_t>(pos_, window_.size());
  if (wanted >= kPrepareWindowBytes) {
    // The part that the kept history and the coming bytes will fill.
    const uint64_t from = (pos_ - keep) & newMask,
                   filled = std::min<uint64_t>(wanted, keep + std::min<uint64_t>(reach, wanted));
    const uint64_t first = std::min<uint64_t>(filled, wanted - from);
    platform::PrepareForWriting(grown.data() + from, size_t(first));
    if (first < filled) platform::PrepareForWriting(grown.data(), size_t(filled - first));
  }
  if (reference_) {
    for (uint64_t p = pos_ - keep; p < pos_; ++p) grown[p & newMask] = window_[p & mask_];
  } else {
    // The kept bytes wrap at most once in the old window and once in the new
    // one: at most three runs.
    for (uint64_t p = pos_ - keep; p < pos_;) {
      const size_t from = size_t(p & mask_), to = size_t(p & newMask);
      const size_t run = size_t(std::min<uint64_t>({pos_ - p, window_.size() - from, wanted - to}));
      std::memcpy(&grown[to], &window_[from], run);
      p += run;
    }
  }
  window_.swap(grown);
  mask_ = newMask;
}

void Decoder::StartFile(ByteSource& packed, uint8_t method, unsigned dictionaryBits, uint64_t originalSize,
                        bool keepHistory) {
  if (method > uint8_t(Method::Blocked))
    throw AceError(ErrorKind::UnsupportedMethod, "unknown compression method " + std::to_string(method));
  if (method != uint8_t(Method::Stored) && (dictionaryBits > maxDictionaryBits_ || dictionaryBits < kMinDictionaryBits))
    throw AceError(ErrorKind::UnsupportedDictionary,
                   "dictionary of 2^" + std::to_string(dictionaryBits) + " bytes is beyond the limit");
  RaiseWindowLimit(method == uint8_t(Method::Stored) ? kMinWindowBits : dictionaryBits);
  if (!keepHistory) historyStart_ = pos_;
  // Room for the whole member at once: the window would grow to this size as
  // it is decoded anyway, and growing it step by step means a copy of the
  // window and fresh pages at every step (a 4 MB member doubled its way up
  // from 64 KiB in six steps).
  ReserveWindow(originalSize);
  dictionarySize_ = uint64_t(1) << dictionaryBits;
  source_ = &packed;
  method_ = method;
  outputLeft_ = rawLeft_ = originalSize;
  rawDone_ = 0;
  bits_.reset();
  if (method != uint8_t(Method::Stored) && originalSize > 0) bits_ = std::make_unique<BitReader>(&packed);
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

void Decoder::CheckOverrun() const {
  if (bits_ && bits_->overrun()) ThrowCorrupt("compressed data end before the file is complete");
}

size_t Decoder::EmitPending(uint8_t* out, size_t size) {
  const size_t n = std::min(size, pending_.size() - pendingPos_);
  std::memcpy(out, pending_.data() + pendingPos_, n);
  pendingPos_ += n;
  if (pendingPos_ == pending_.size()) {
    pending_.clear();
    pendingPos_ = 0;
  }
  return n;
}

size_t Decoder::Read(uint8_t* out, size_t size) {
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
        case BlockMode::Lz77: got = ProduceLz(out + n, want); break;
        case BlockMode::Exe: ProduceExe(want); break;
        case BlockMode::Delta: ProduceDelta(); break;
        case BlockMode::Pic: got = ProducePic(out + n, want); break;
        default: got = ProduceSound(out + n, want); break;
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

void Decoder::Discard() {
  std::vector<uint8_t> scratch(64 * 1024);
  while (Read(scratch.data(), scratch.size()) > 0) {}
}

// ---- stored ---------------------------------------------------------------

size_t Decoder::ProduceStored(uint8_t* out, size_t want) {
  ReserveWindow(want);
  size_t got = 0;
  while (got < want) {
    const size_t k = source_->Read(out + got, want - got);
    if (k == 0) ThrowCorrupt("stored data shorter than the file");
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

// ---- mode switches ----------------------------------------------------------

void Decoder::ReadModeSwitch() {
  const uint32_t mode = bits_->Read(kModeBits);
  if (mode > uint32_t(BlockMode::Pic)) ThrowCorrupt("unknown block mode");
  nextMode_ = BlockMode(mode);
  nextParam1_ = nextParam2_ = 0;
  if (nextMode_ == BlockMode::Delta) {
    nextParam1_ = bits_->Read(kDeltaDistanceBits);
    nextParam2_ = bits_->Read(kDeltaLengthBits);
  } else if (nextMode_ == BlockMode::Exe) {
    nextParam1_ = bits_->Read(kExeModeBits);
  }
  switchPending_ = true;
}

void Decoder::FlushExeStage() {
  pending_.insert(pending_.end(), stage_.begin(), stage_.end());
  stage_.clear();
  scanPos_ = 0;
}

void Decoder::EnterMode(BlockMode mode, uint32_t param1, uint32_t param2) {
  modesSeen_ |= 1u << unsigned(mode);
  const bool sameExe = mode_ == BlockMode::Exe && mode == BlockMode::Exe && exeMode_ == param1;
  if (mode_ == BlockMode::Exe && !sameExe) FlushExeStage();
  const BlockMode previous = mode_;
  mode_ = mode;
  switch (mode) {
    case BlockMode::Lz77: break;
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
        pic->width = ReadGolombRice(kPicWidthBits);
        pic->planes = ReadGolombRice(kPicPlaneBits);
        if (pic->width == 0 || pic->width > kMaxPicWidth || pic->planes == 0 || pic->planes > kMaxPicPlanes)
          ThrowCorrupt("invalid PIC dimensions");
        for (auto& set : pic->contexts) set.assign(365, PicState::Context{});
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

}  // namespace vesk::ace
