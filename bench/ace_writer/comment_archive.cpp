// Writes an archive of many empty files, each with a comment that is stored in
// about 156 bytes and decodes to 32,767: the case of a listing whose memory
// would follow the decoded comments instead of the archive's size.
// Usage: comment_archive OUT.ace ENTRIES [COMMENT_LENGTH]
// (20,000 entries make about 4 MB, 60,000 about 12 MB.)
// bench/ace_writer/comment_memory.sh measures the tool's peak memory on them.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "round_trip_support.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: comment_archive OUT.ace ENTRIES [COMMENT_LENGTH]\n");
    return 2;
  }
  const size_t entries = std::strtoul(argv[2], nullptr, 10);
  const unsigned long length = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 32767;
  if (length < 2 || length > 32767) {
    std::fprintf(stderr, "comment_archive: COMMENT_LENGTH must be 2..32767\n");
    return 2;
  }
  const std::vector<uint8_t> comment = vesk::ace::test::PackedRepeatingComment(static_cast<uint32_t>(length));
  const std::string error = vesk::ace::test::WriteCommentedArchive(argv[1], entries, comment);
  if (!error.empty()) {
    std::fprintf(stderr, "comment_archive: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %zu entries, comments of %zu bytes stored, %lu decoded\n", argv[1], entries, comment.size(), length);
  return 0;
}
