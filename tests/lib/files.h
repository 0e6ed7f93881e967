#pragma once

// Whole files read and written in one go, for setting up cases and checking results.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::test {

// The file's bytes; empty when it cannot be read.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);
// The same bytes as text, to compare with literals and to search.
std::string ReadFileText(const std::filesystem::path& path);
// Writes the bytes, making the missing folders above the file first.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void WriteFileText(const std::filesystem::path& path, std::string_view text);

}  // namespace vesk::test
