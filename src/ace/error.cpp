/*
 * Maps each ErrorKind to a short fixed phrase for display. The switch names every enumerator and
 * returns its text, so a value outside the enumeration falls through to "unknown error".
 */
#include "ace/error.h"

namespace vesk::ace {

const char* ErrorKindText(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Ok: return "ok";
    case ErrorKind::NotAnArchive: return "not an ACE archive";
    case ErrorKind::CannotOpen: return "cannot open the archive";
    case ErrorKind::BrokenArchive: return "archive is broken";
    case ErrorKind::CorruptData: return "compressed data are damaged";
    case ErrorKind::CrcMismatch: return "CRC error";
    // Worded to cover both causes, because extraction reports any decode or CRC failure of an
    // encrypted entry under this kind.
    case ErrorKind::WrongPassword: return "wrong password or damaged data";
    case ErrorKind::PasswordRequired: return "a password is needed";
    case ErrorKind::UnsupportedMethod: return "compression method not supported";
    case ErrorKind::UnsupportedDictionary: return "dictionary too large";
    case ErrorKind::MissingVolume: return "volume not found";
    case ErrorKind::ReadError: return "error reading the archive";
    case ErrorKind::WriteError: return "error writing a file";
    case ErrorKind::OpenForWriting: return "cannot open a file for writing";
    case ErrorKind::NameUsedByDirectory: return "name used by a directory";
    case ErrorKind::UnsafeName: return "unsafe name refused";
    case ErrorKind::NoSpace: return "not enough space";
    case ErrorKind::OutOfMemory: return "not enough memory";
    case ErrorKind::InvalidRequest: return "request not possible";
    case ErrorKind::Cancelled: return "cancelled";
  }
  // Reached only for a value that no case names, such as one cast from an integer.
  return "unknown error";
}

}  // namespace vesk::ace
