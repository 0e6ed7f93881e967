#include "ace/writer/whole_file_packer.h"

#include "ace/writer/archive_writer.h"

namespace vesk::ace {
namespace {

// A fresh encoder for every file: prices and chains left over from other
// files would make a file's bytes depend on which files a thread packed before.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& input, const Lz77Settings& settings, bool blocked) {
  BlockedEncoder encoder(settings, blocked);
  encoder.BeginFile(false);
  encoder.Write(input.data(), input.size());
  encoder.EndFile();
  return std::move(encoder.Output());
}

}  // namespace

PackedFile PackWholeFile(std::vector<uint8_t> input, const WholeFileSettings& settings) {
  const bool mustCode = settings.codeSingleByte && input.size() == 1;
  if (settings.lz77) {
    std::vector<uint8_t> compressed = Compress(input, *settings.lz77, settings.blocked);
    const Method method = settings.blocked ? Method::Blocked : Method::Lz77;
    if (compressed.size() < input.size() || mustCode) return {method, std::move(compressed)};
  } else if (mustCode) {
    return {Method::Lz77, Compress(input, Lz77SettingsForQuality(kQualityFastest), false)};
  }
  return {Method::Stored, std::move(input)};
}

}  // namespace vesk::ace
