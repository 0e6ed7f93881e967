#pragma once

// Where the reader gets the bytes of each volume of a set. The reader asks
// for volume n and reads from what it gets; the rules that turn n into a file
// name (.ace, .c00-.c99, .100 on, any letter case) live only in DiskVolumes,
// and MemoryVolumes serves sets held in memory (tests, fuzzing).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vesk::ace {

// Random access to the bytes of one volume. ReadAt throws AceError(ReadError).
class VolumeBytes {
 public:
  virtual ~VolumeBytes() = default;
  virtual uint64_t size() const = 0;
  // Reads up to `size` bytes at `offset`; fewer only at the end of the volume.
  virtual size_t ReadAt(uint64_t offset, uint8_t* buffer, size_t size) = 0;
};

class VolumeSource {
 public:
  virtual ~VolumeSource() = default;

  // Opens volume `index` afresh (a retry sees a repaired or replaced file).
  // nullptr when it does not exist; AceError(ReadError) when it exists but
  // cannot be read, a folder or a FIFO included.
  virtual std::unique_ptr<VolumeBytes> Open(unsigned index) = 0;

  // Name of volume `index` for messages and prompts: the file that Open
  // would read, or the name it would have.
  virtual std::string Name(unsigned index) const = 0;

  // The volume opened as index 0 says it is volume `index` of its set; from
  // now on index 0 names the set's first volume. False when that cannot be
  // named (the reader then asks for the first volume by Name(0)).
  virtual bool RebaseTo(unsigned index) = 0;

  // True when the set has no volume numbers beyond what it holds (memory):
  // a missing volume can never turn up later.
  virtual bool fixed() const { return false; }
};

// Volumes on disk, named from the path the user gave.
class DiskVolumes final : public VolumeSource {
 public:
  explicit DiskVolumes(std::string path);

  std::unique_ptr<VolumeBytes> Open(unsigned index) override;
  std::string Name(unsigned index) const override;
  bool RebaseTo(unsigned index) override;

 private:
  std::string given_;        // the path the user named
  unsigned givenIndex_ = 0;  // which volume that path is
  std::string first_;        // path of volume 0 (its name as expected, if absent)
};

// Volumes held in memory; index i is volumes[i].
class MemoryVolumes final : public VolumeSource {
 public:
  explicit MemoryVolumes(std::vector<std::span<const uint8_t>> volumes, std::string name = "memory.ace");

  std::unique_ptr<VolumeBytes> Open(unsigned index) override;
  std::string Name(unsigned index) const override;
  bool RebaseTo(unsigned) override { return false; }
  bool fixed() const override { return true; }

 private:
  std::vector<std::span<const uint8_t>> volumes_;
  std::string name_;
};

// Whether the later volumes of the set whose first volume is `firstVolume` are
// looked for with upper-case extensions first (.C00 beside .ACE).
bool PrefersUpperCaseVolumes(const std::string& firstVolume);

}  // namespace vesk::ace
