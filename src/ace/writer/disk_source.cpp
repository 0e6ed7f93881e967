#include "ace/writer/disk_source.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include <sys/stat.h>

namespace vesk::ace {
namespace fs = std::filesystem;
namespace {

uint32_t DosTimeOf(const fs::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return DosTimeFromUnix(0);
    return DosTimeFromUnix(static_cast<int64_t>(info.st_mtime));
}

uint32_t AttributesOf(const fs::path& path, bool folder)
{
    uint32_t attributes = folder ? kAttrDirectory : kAttrArchive;
    std::error_code ec;
    const fs::perms p = fs::status(path, ec).permissions();
    if (!ec && (p & fs::perms::owner_write) == fs::perms::none) attributes |= kAttrReadOnly;
    return attributes;
}

bool AddTree(ArchiveWriter& writer, const fs::path& folder, const std::string& storedName, std::string* error,
             const EntryCallback& onEntry, const DataCallback& onData)
{
    if (onEntry) onEntry(storedName);
    if (!writer.AddFolder(storedName, DosTimeOf(folder), AttributesOf(folder, true))) {
        if (error) *error = writer.Error();
        return false;
    }
    std::vector<fs::directory_entry> children;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) children.push_back(*it);
    if (ec) {
        if (error) *error = "cannot list " + folder.string() + ": " + ec.message();
        return false;
    }
    std::sort(children.begin(), children.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const fs::directory_entry& child : children) {
        const std::string childName = storedName + "\\" + child.path().filename().string();
        const bool isLink = child.is_symlink(ec);
        if (child.is_directory(ec)) {
            if (isLink) continue;
            if (!AddTree(writer, child.path(), childName, error, onEntry, onData)) return false;
        } else if (child.is_regular_file(ec)) {
            if (!AddDiskFile(writer, child.path(), childName, error, onEntry, onData)) return false;
        }
    }
    return true;
}

}  // namespace

bool AddDiskFile(ArchiveWriter& writer, const fs::path& source, std::string_view storedName, std::string* error,
                 const EntryCallback& onEntry, const DataCallback& onData)
{
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    std::ifstream in(source, std::ios::binary);
    if (!in) return fail("cannot open " + source.string());
    if (onEntry) onEntry(std::string(storedName));
    if (!writer.BeginFile(storedName, DosTimeOf(source), AttributesOf(source, false))) return fail(writer.Error());
    std::vector<char> buffer(256 * 1024);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<size_t>(in.gcount());
        if (got > 0 && !writer.Write(buffer.data(), got)) return fail(writer.Error());
        if (got > 0 && onData) onData(got);
    }
    if (in.bad()) return fail("cannot read " + source.string());
    if (!writer.EndFile()) return fail(writer.Error());
    return true;
}

uint64_t DiskPathSize(const fs::path& path)
{
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) return fs::file_size(path, ec);
    uint64_t total = 0;
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) total += it->file_size(ec);
    }
    return total;
}

bool AddDiskPath(ArchiveWriter& writer, const fs::path& path, std::string* error, const EntryCallback& onEntry,
                 const DataCallback& onData)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec).lexically_normal();
    if (absolute.has_filename() == false) absolute = absolute.parent_path();
    const std::string name = absolute.filename().string();
    if (name.empty() || name == "." || name == "..") {
        if (error) *error = "cannot name an entry after " + path.string();
        return false;
    }
    if (fs::is_directory(absolute, ec)) return AddTree(writer, absolute, name, error, onEntry, onData);
    if (fs::is_regular_file(absolute, ec)) return AddDiskFile(writer, absolute, name, error, onEntry, onData);
    if (error) *error = path.string() + ": no such file or folder";
    return false;
}

}  // namespace vesk::ace
