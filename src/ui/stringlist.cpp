/*
 * Keeps a list of lines with index-tolerant access and converts it to and from text and files.
 * SetText is where text is split into lines: LoadFromFile reads the whole file as bytes and hands
 * it to SetText. Text joins the lines with one chosen line ending, and SaveToFile writes that
 * text.
 */
#include "ui/stringlist.h"

#include <fstream>
#include <sstream>

#include "platform/paths.h"

namespace ui {

namespace {
const std::string kEmpty;
}

const std::string& TStringList::Strings(int i) const {
  // Outside the list this returns a static empty string, so the caller always gets a valid
  // reference.
  return i >= 0 && i < Count() ? lines_[static_cast<size_t>(i)] : kEmpty;
}

void TStringList::SetStrings(int i, std::string s) {
  if (i >= 0 && i < Count()) lines_[static_cast<size_t>(i)] = std::move(s);
}

int TStringList::Add(std::string s) {
  lines_.push_back(std::move(s));
  return Count() - 1;
}

void TStringList::Insert(int i, std::string s) {
  // Out-of-range positions clamp: -1 inserts at the front and Count()+5 appends.
  if (i < 0) i = 0;
  if (i > Count()) i = Count();
  lines_.insert(lines_.begin() + i, std::move(s));
}

void TStringList::Delete(int i) {
  if (i >= 0 && i < Count()) lines_.erase(lines_.begin() + i);
}

int TStringList::IndexOf(const std::string& s) const {
  for (int i = 0; i < Count(); ++i)
    if (lines_[static_cast<size_t>(i)] == s) return i;
  return -1;
}

void TStringList::SetText(const std::string& text) {
  lines_.clear();
  std::string current;
  bool pending = false;  // something since the last break
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // CR followed by LF counts as one break: "a\r\n\r\nb" gives "a", "", "b", while "a\n" gives
      // only "a" because pending is false after the break.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines_.push_back(std::move(current));
      current.clear();
      pending = false;
    } else {
      current += c;
      pending = true;
    }
  }
  // Only text after the last break adds a line, so an empty text gives an empty list.
  if (pending) lines_.push_back(std::move(current));
}

std::string TStringList::Text(const std::string& eol) const {
  std::string out;
  for (const auto& line : lines_) {
    out += line;
    out += eol;
  }
  return out;
}

bool TStringList::LoadFromFile(const std::string& file_name) {
  lines_.clear();
  // Binary mode keeps CR bytes, so SetText sees them and handles them itself.
  std::ifstream in(platform::PathFromUtf8(file_name), std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  // lines_ was cleared on entry, so a failed read leaves the list empty.
  if (in.bad()) return false;
  SetText(buffer.str());
  return true;
}

bool TStringList::SaveToFile(const std::string& file_name, const std::string& eol) const {
  std::ofstream out(platform::PathFromUtf8(file_name), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const std::string text = Text(eol);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the written text, so the stream state checked next also covers errors from
  // that flush.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace ui
