#pragma once

#include <stdexcept>
#include <string>

namespace vesk::ace {

enum class ErrorKind {
    Ok,
    NotAnArchive,          // no main header found
    BrokenArchive,         // a header is damaged or inconsistent
    CorruptData,           // compressed data invalid (or a wrong password)
    CrcMismatch,           // data decoded but the checksum differs
    WrongPassword,         // encrypted entry failed: wrong password or damaged data
    PasswordRequired,      // encrypted entry and no password was supplied
    UnsupportedMethod,
    UnsupportedDictionary, // dictionary larger than this engine accepts
    MissingVolume,
    ReadError,
    WriteError,
    OpenForWriting,
    NameUsedByDirectory,
    UnsafeName,            // entry name would leave the destination folder
    NoSpace,
    OutOfMemory,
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
