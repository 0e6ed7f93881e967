#include "ace/safe_path.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <sys/stat.h>

namespace vesk::ace {
namespace {

// Builds a message by appending (GCC 12 at -O3 misreports `literal + string`).
std::string Message(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (std::string_view p : parts)
        text.append(p);
    return text;
}

bool IsDeviceName(std::string_view part)
{
    std::string base(part.substr(0, part.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' &&
           base[3] <= '9';
}

}  // namespace

bool SanitizeEntryName(std::string_view stored, std::vector<std::string>& parts, std::string& why)
{
    parts.clear();
    if (stored.empty()) {
        why = "empty name";
        return false;
    }
    for (unsigned char c : stored) {
        if (c < 0x20 || c == 0x7F) {
            why = "control character in name";
            return false;
        }
    }
    if (stored.front() == '\\' || stored.front() == '/') {
        why = "absolute path";
        return false;
    }
    size_t start = 0;
    while (start <= stored.size()) {
        size_t end = stored.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = stored.size();
        const std::string_view part = stored.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part.find(':') != std::string_view::npos) {
            why = "drive letter or stream name";
            return false;
        }
        if (part == "..") {
            why = "parent folder reference";
            return false;
        }
        if (IsDeviceName(part)) {
            why = "device name";
            return false;
        }
        parts.emplace_back(part);
    }
    if (parts.empty()) {
        why = "name has no file part";
        return false;
    }
    return true;
}

ResolveResult ResolveUnder(const std::string& destination, const std::vector<std::string>& parts,
                           bool createParents, std::string& path, std::string& why)
{
    path = destination;
    if (path.empty())
        path = ".";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (path.back() != '/')
            path += '/';
        path += parts[i];
        if (i + 1 == parts.size())
            break;
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) {
                why = "path goes through a symbolic link";
                return ResolveResult::Refused;
            }
            if (!S_ISDIR(st.st_mode)) {
                why = Message({"a file blocks the folder ", path});
                return ResolveResult::BlockedByFile;
            }
            continue;
        }
        if (!createParents)
            continue;
        if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
            why = Message({path, ": ", std::strerror(errno)});
            return ResolveResult::CannotCreate;
        }
        if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            why = Message({"folder ", path, " could not be made"});
            return ResolveResult::CannotCreate;
        }
    }
    return ResolveResult::Ok;
}

}  // namespace vesk::ace
