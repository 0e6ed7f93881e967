#pragma once

// How the engine reports failures, in one style for reader, decoder and
// extraction:
// - Every failure is an AceError: an ErrorKind saying what failed and a
//   message "<file or entry>: <what>", ready to show as it is.
// - Kinds come in three tiers. Archive-level kinds (NotAnArchive, CannotOpen,
//   BrokenArchive, ReadError, MissingVolume) end the run unless the caller's
//   callback asks for a retry; entry-level kinds (CorruptData, CrcMismatch,
//   WrongPassword, PasswordRequired, Unsupported*, write and name kinds) fail
//   one entry and the run goes on; Cancelled stops at once.
// - The reader and decoder throw; Extract and ListArchive turn what they
//   throw into callbacks and a summary, so their callers see no exceptions
//   (ListArchive throws only when not even the first volume could be read).
// - Each failure reaches the callbacks once: a failure offered for a retry
//   and declined is not reported again when the run ends.
// - The writer (ace/writer/archive_writer.h) is driven call by call and does
//   not throw: after a failure every call returns false, and the writer
//   keeps the first failure's kind and message in the same form. Its kinds:
//   InvalidRequest (an option out of range, a call out of order, a volume
//   too small for its headers), UnsafeName (an entry name it will not store),
//   OpenForWriting, WriteError, NoSpace and OutOfMemory.

#include <stdexcept>
#include <string>

namespace vesk::ace {

enum class ErrorKind {
  Ok,
  NotAnArchive,      // no main header found
  CannotOpen,        // the archive's file is missing or is not a regular file
  BrokenArchive,     // a header is damaged or inconsistent
  CorruptData,       // compressed data invalid (or a wrong password)
  CrcMismatch,       // data decoded but the checksum differs
  WrongPassword,     // encrypted entry failed: wrong password or damaged data
  PasswordRequired,  // encrypted entry and no password was supplied
  UnsupportedMethod,
  UnsupportedDictionary,  // dictionary larger than this engine accepts
  MissingVolume,          // a later volume is missing, or the first one of the set
  ReadError,
  WriteError,
  OpenForWriting,
  NameUsedByDirectory,
  UnsafeName,  // entry name would leave the destination folder
  NoSpace,
  OutOfMemory,
  InvalidRequest,  // the caller asked the writer for something it cannot do
  Cancelled,
};

const char* ErrorKindText(ErrorKind kind);

class AceError : public std::runtime_error {
 public:
  AceError(ErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

[[noreturn]] inline void ThrowCorrupt(const char* what) { throw AceError(ErrorKind::CorruptData, what); }

}  // namespace vesk::ace
