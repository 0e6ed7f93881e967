/*
 * Refuses non-ASCII or control text other than CR, LF and tab, naming the reason through `why`.
 * Otherwise it codes a 15-bit length, a Huffman table built from the byte counts, and every byte
 * through that table, padded to whole 32-bit words.
 */
#include "ace/writer/comment_encoder.h"

#include "ace/writer/bit_writer.h"
#include "ace/writer/huffman_encoder.h"

namespace vesk::ace {

bool EncodeComment(std::string_view text, std::vector<uint8_t>& out, std::string* why) {
  auto refuse = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (text.size() > 32767) return refuse("longer than 32767 bytes");
  for (unsigned char c : text) {
    if (c >= 0x80 || (c < 0x20 && c != '\r' && c != '\n' && c != '\t'))
      return refuse("only printable ASCII is allowed");
  }
  std::vector<uint32_t> freqs(256, 0);
  for (unsigned char c : text) ++freqs[c];
  BitWriter bits;
  bits.PutBits(static_cast<uint32_t>(text.size()), 15);
  const HuffmanTable table = WriteHuffmanTable(bits, freqs);
  for (unsigned char c : text) table.Put(bits, c);
  bits.PadToWord();
  // `out` is replaced, not appended to.
  out = std::move(bits.Bytes());
  return true;
}

}  // namespace vesk::ace
