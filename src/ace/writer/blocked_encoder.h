#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ace/format.h"
#include "ace/writer/block_filters.h"
#include "ace/writer/lz77_encoder.h"
#include "ace/writer/sound_encoder.h"

namespace vesk::ace {

// Compresses an archive's files into streams of one method: plain LZ77
// (method 1), or the blocked method 2, which cuts each file into chunks and
// codes every chunk in the mode that makes it smallest: LZ77, EXE (x86 code)
// DELTA (tables, pictures) or SOUND (samples). The mode is found by coding the
// chunk's candidates with a quick trial coder and keeping the smallest.
// Memory stays bounded by the dictionary and two chunks.
class BlockedEncoder {
 public:
  // With `blocked` false every stream is plain LZ77, coded as it arrives.
  BlockedEncoder(const Lz77Settings& settings, bool blocked);

  void BeginFile(bool keepHistory);
  void Write(const uint8_t* data, size_t size);
  void EndFile();
  // Bytes that enter the dictionary without being coded (a stored file of a
  // solid archive). Call between files.
  void AddToHistory(const uint8_t* data, size_t size);

  std::vector<uint8_t>& Output() { return lz_.Output(); }
  Method StreamMethod() const { return blocked_ ? Method::Blocked : Method::Lz77; }
  const Lz77Settings& Settings() const { return lz_.Settings(); }

  // Bytes per chunk: a multiple of every DELTA distance up to 16, and within
  // the reader's largest DELTA block (64 KiB).
  static constexpr size_t kChunk = 65520;

 private:
  // The format's mode bytes; SOUND has four (3..6). End: no more chunks.
  enum class Mode : uint8_t { Lz77 = 0, Delta = 1, Exe = 2, Sound8 = 3, Sound32B = 6, End = 255 };
  static bool IsSound(Mode m) { return m >= Mode::Sound8 && m <= Mode::Sound32B; }
  struct Plan {
    Mode mode = Mode::Lz77;
    int deltaDistance = 0;
  };

  void CodeReadyChunks(bool final);
  // `fileOffset`: where the chunk starts in the file.
  Plan ChoosePlan(const uint8_t* data, size_t size, uint64_t fileOffset);
  size_t TrialSize(const std::vector<uint8_t>& history, const std::vector<uint8_t>& filtered) const;
  void CodeChunk(const uint8_t* data, size_t size, const Plan& plan, Mode next);
  void CodeExe(const uint8_t* data, size_t size, Mode next);
  void CodeDelta(const uint8_t* data, size_t size, int distance);
  void SwitchTo(Mode mode, uint32_t params = 0, int paramBits = 0);

  Lz77Encoder lz_;
  bool blocked_;
  std::vector<uint8_t> pending_;  // bytes of the file not coded yet
  bool nextPlanKnown_ = false;    // the plan of pending_'s first chunk was chosen already
  Plan nextPlan_;
  uint64_t fileOffset_ = 0;   // file offset of pending_[0] (between calls)
  Mode active_ = Mode::Lz77;  // the reader's mode at this point of the stream
  bool switchDue_ = false;    // a DELTA block ended: only a switch may follow
  ExeFilter exe_;
  SoundEncoder sound_;
  uint8_t deltaLast_ = 0;
  std::vector<uint8_t> filtered_;
};

}  // namespace vesk::ace
