#include "ace/writer/blocked_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vesk::ace {
namespace {

// EXE segments that are followed by a DELTA block or the end of the file
// leave their last bytes to plain LZ77: readers differ in what they do with
// bytes an EXE segment still holds back at such a point.
constexpr size_t kExeTail = 16;
// Chunks smaller than this are not worth a mode of their own.
constexpr size_t kMinFilteredChunk = 64;
// A CALL opcode per this many bytes makes a chunk worth trying as x86 code.
constexpr size_t kBytesPerCallForExe = 400;
constexpr int kMaxDeltaDistance = 4;
// DELTA is tried only when its differences look at least this much (in
// bits per byte) more predictable than the bytes themselves.
constexpr double kDeltaEntropyGain = 0.25;
// Trial coding sees this much of the dictionary before the chunk.
constexpr size_t kTrialHistory = 16 * 1024;
// A filtered chunk must beat plain LZ77 by more than a mode switch costs.
constexpr size_t kSwitchBytes = 8;
constexpr uint8_t kExeMode32 = 1;  // CALL operands of 32 bits
constexpr int kDeltaDistanceBits = 8;
constexpr int kDeltaLengthBits = 17;

double Order0Bits(const std::array<uint32_t, 256>& counts, size_t total) {
  double bits = 0;
  for (uint32_t c : counts) {
    if (c) bits -= static_cast<double>(c) * std::log2(static_cast<double>(c) / static_cast<double>(total));
  }
  return bits;
}

// The DELTA distance whose differences have the smallest order-0 entropy, or
// 0 when none is clearly better than the bytes as they are.
int PromisingDeltaDistance(const uint8_t* data, size_t size) {
  std::array<uint32_t, 256> counts{};
  for (size_t i = 0; i < size; ++i) ++counts[data[i]];
  double best = Order0Bits(counts, size) - kDeltaEntropyGain * static_cast<double>(size);
  int bestDistance = 0;
  for (int distance = 1; distance <= kMaxDeltaDistance; ++distance) {
    counts.fill(0);
    const size_t d = static_cast<size_t>(distance);
    for (size_t i = d; i < size; ++i) ++counts[static_cast<uint8_t>(data[i] - data[i - d])];
    const double bits = Order0Bits(counts, size - d);
    if (bits < best) {
      best = bits;
      bestDistance = distance;
    }
  }
  return bestDistance;
}

bool LooksLikeX86(const uint8_t* data, size_t size) {
  const size_t calls = static_cast<size_t>(std::count(data, data + size, uint8_t{0xE8}));
  return calls * kBytesPerCallForExe >= size;
}

}  // namespace

BlockedEncoder::BlockedEncoder(const Lz77Settings& settings, bool blocked) : lz_(settings), blocked_(blocked) {}

void BlockedEncoder::BeginFile(bool keepHistory) {
  lz_.BeginFile(keepHistory);
  pending_.clear();
  nextPlanKnown_ = false;
  fileOffset_ = 0;
  active_ = Mode::Lz77;
  switchDue_ = false;
  deltaLast_ = 0;
}

void BlockedEncoder::AddToHistory(const uint8_t* data, size_t size) { lz_.AddToHistory(data, size); }

void BlockedEncoder::Write(const uint8_t* data, size_t size) {
  if (!blocked_) {
    lz_.Write(data, size);
    return;
  }
  pending_.insert(pending_.end(), data, data + size);
  CodeReadyChunks(false);
}

void BlockedEncoder::EndFile() {
  if (blocked_) CodeReadyChunks(true);
  if (IsSound(active_)) sound_.Finish(false, lz_.Bits());
  lz_.EndFile();
}

// A chunk is coded once the plan of the chunk after it is known (or the file
// ends), because how a segment ends depends on what follows it.
void BlockedEncoder::CodeReadyChunks(bool final) {
  size_t done = 0;
  while (pending_.size() - done > (final ? 0 : kChunk)) {
    const uint8_t* chunk = pending_.data() + done;
    const size_t size = std::min(kChunk, pending_.size() - done);
    const Plan plan = nextPlanKnown_ ? nextPlan_ : ChoosePlan(chunk, size, fileOffset_);
    const size_t rest = pending_.size() - done - size;
    Mode next = Mode::End;
    nextPlanKnown_ = false;
    if (rest > 0) {
      nextPlan_ = ChoosePlan(chunk + size, std::min(kChunk, rest), fileOffset_ + size);
      nextPlanKnown_ = true;
      next = nextPlan_.mode;
    }
    CodeChunk(chunk, size, plan, next);
    done += size;
    fileOffset_ += size;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
}

size_t BlockedEncoder::TrialSize(const std::vector<uint8_t>& history, const std::vector<uint8_t>& filtered) const {
  Lz77Settings settings = Lz77SettingsForQuality(2);
  settings.dictBits = 16;
  Lz77Encoder trial(settings);
  trial.BeginFile(true);
  trial.AddToHistory(history.data(), history.size());
  trial.Write(filtered.data(), filtered.size());
  trial.EndFile();
  return trial.Output().size();
}

BlockedEncoder::Plan BlockedEncoder::ChoosePlan(const uint8_t* data, size_t size, uint64_t fileOffset) {
  Plan best;
  if (size < kMinFilteredChunk) return best;
  const bool tryExe = LooksLikeX86(data, size);
  const int deltaDistance = PromisingDeltaDistance(data, size);
  if (!tryExe && deltaDistance == 0) return best;

  const std::vector<uint8_t> history = lz_.RecentHistory(kTrialHistory);
  const std::vector<uint8_t> plain(data, data + size);
  size_t bestSize = TrialSize(history, plain);
  std::vector<uint8_t> filtered;
  if (tryExe) {
    ExeFilter exe;
    exe.Begin(fileOffset);
    exe.Push(data, size, filtered);
    exe.Finish(filtered);
    const size_t trial = TrialSize(history, filtered) + kSwitchBytes;
    if (trial < bestSize) {
      bestSize = trial;
      best = {Mode::Exe, 0};
    }
  }
  if (deltaDistance != 0) {
    filtered.clear();
    const size_t length = size / static_cast<size_t>(deltaDistance) * static_cast<size_t>(deltaDistance);
    uint8_t last = deltaLast_;
    DeltaFilter(data, length, deltaDistance, last, filtered);
    filtered.insert(filtered.end(), data + length, data + size);
    const size_t trial = TrialSize(history, filtered) + kSwitchBytes;
    if (trial < bestSize) {
      bestSize = trial;
      best = {Mode::Delta, deltaDistance};
    }
    // Smooth data may be sound: each SOUND layout is tried as it would be
    // coded.
    for (int mode = SoundEncoder::kFirstMode; mode <= SoundEncoder::kLastMode; ++mode) {
      BitWriter bits;
      SoundEncoder sound;
      sound.Begin(mode, false);
      sound.Push(data, size, bits);
      sound.Finish(true, bits);
      bits.PadToWord();
      const size_t soundSize = bits.Bytes().size() + kSwitchBytes;
      if (soundSize < bestSize) {
        bestSize = soundSize;
        best = {static_cast<Mode>(mode), 0};
      }
    }
  }
  return best;
}

// Out of SOUND the switch is SOUND's own symbol with the mode byte right
// after it. Into SOUND the switch must be the last symbol of its LZ77 block.
void BlockedEncoder::SwitchTo(Mode mode, uint32_t params, int paramBits) {
  if (IsSound(active_)) {
    sound_.Finish(true, lz_.Bits());
    lz_.Bits().PutBits(static_cast<uint8_t>(mode), 8);
    lz_.Bits().PutBits(params, paramBits);
  } else {
    lz_.EndSegment();
    lz_.EmitSwitch(static_cast<uint8_t>(mode), params, paramBits);
    if (IsSound(mode)) lz_.EndBlock();
  }
  if (IsSound(mode)) sound_.Begin(static_cast<int>(mode));
  active_ = mode;
  switchDue_ = false;
}

void BlockedEncoder::CodeChunk(const uint8_t* data, size_t size, const Plan& plan, Mode next) {
  switch (plan.mode) {
    case Mode::Exe: CodeExe(data, size, next); break;
    case Mode::Delta: CodeDelta(data, size, plan.deltaDistance); break;
    case Mode::Lz77:
    case Mode::End:
      if (active_ != Mode::Lz77 || switchDue_) SwitchTo(Mode::Lz77);
      lz_.Write(data, size);
      break;
    default:
      // Chunks of one SOUND layout in a row are one run.
      if (active_ != plan.mode) SwitchTo(plan.mode);
      sound_.Push(data, size, lz_.Bits());
      lz_.AddToHistory(data, size);
      break;
  }
}

// Consecutive EXE chunks form one segment, scanned as one. A segment ends
// with a switch to LZ77; before a DELTA block or the end of the file its last
// bytes go to LZ77 too.
void BlockedEncoder::CodeExe(const uint8_t* data, size_t size, Mode next) {
  if (active_ != Mode::Exe) {
    SwitchTo(Mode::Exe, kExeMode32, 8);
    exe_.Begin(fileOffset_);
  }
  const bool tailToLz77 = next != Mode::Exe && next != Mode::Lz77;
  const size_t head = tailToLz77 ? size - kExeTail : size;
  filtered_.clear();
  exe_.Push(data, head, filtered_);
  if (next != Mode::Exe) exe_.Finish(filtered_);
  lz_.Write(filtered_.data(), filtered_.size());
  if (tailToLz77) {
    SwitchTo(Mode::Lz77);
    lz_.Write(data + head, kExeTail);
  }
}

// Every DELTA block has its own switch and must be followed by one; bytes
// that do not fill a whole record go to LZ77.
void BlockedEncoder::CodeDelta(const uint8_t* data, size_t size, int distance) {
  const size_t length = size / static_cast<size_t>(distance) * static_cast<size_t>(distance);
  SwitchTo(Mode::Delta, static_cast<uint32_t>(distance) << kDeltaLengthBits | static_cast<uint32_t>(length),
           kDeltaDistanceBits + kDeltaLengthBits);
  filtered_.clear();
  DeltaFilter(data, length, distance, deltaLast_, filtered_);
  lz_.Write(filtered_.data(), filtered_.size());
  lz_.EndSegment();
  switchDue_ = true;
  if (length < size) {
    SwitchTo(Mode::Lz77);
    lz_.Write(data + length, size - length);
  }
}

}  // namespace vesk::ace
