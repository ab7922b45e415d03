/*
 * Converts between file paths and the Windows-1250 names members are stored under, and checks
 * those names. StoredName encodes a file's own name and prefixes the given folder. PlaceOf splits
 * a stored name at its first backslash, accepts only the two known folders followed by a plain
 * name, and decodes it back under a root. Both go through IsPlainFileName, so writing and reading
 * apply one rule. ComparableName folds names for duplicate detection, and PrintableName makes them
 * fit for messages.
 */
#include "admin/archive_names.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/dbf/codepage.h"

namespace lumi::archive {
namespace {

constexpr char kSeparator = '\\';

// Stored names are in Windows-1250, the workshop's code page.
const dbf::CodePage& NameCodePage() { return dbf::CodePage::ForNumber(1250); }

// Names Windows opens as devices whatever their extension.
bool IsDeviceName(std::string_view name) {
  // The stem ends at the first dot, so "con.txt", "Con.a.b" and "CON" all match.
  const std::string_view stem = name.substr(0, name.find('.'));
  std::string upper(stem);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  constexpr std::array<std::string_view, 4> kFixed = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(kFixed.begin(), kFixed.end(), upper) != kFixed.end()) return true;
  // Only COM1–COM9 and LPT1–LPT9 match; "COM0" and "COM10" pass as ordinary names.
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '1' && upper[3] <= '9';
}

// A name that stays inside its folder on every platform.
bool IsPlainFileName(std::string_view name) {
  // Checked on the encoded bytes: an empty name, "." and ".." are refused along with device names.
  if (name.empty() || name == "." || name == ".." || IsDeviceName(name)) return false;
  constexpr std::string_view kForbidden = "\\/:*?\"<>|";
  return std::none_of(name.begin(), name.end(), [&](char c) {
    const auto b = static_cast<unsigned char>(c);
    // Control bytes, 0x7F and the listed punctuation are refused, including both slashes, so a
    // name can never hold a path.
    return b < 32 || b == 0x7F || kForbidden.find(c) != std::string_view::npos;
  });
}

}  // namespace

std::optional<std::string> StoredName(std::string_view folder, const std::filesystem::path& file) {
  // Only the last path element is used; the folder comes from the caller. For example, "Data" with
  // "x/y/a.dbf" gives "Data\a.dbf".
  const std::u8string utf8 = file.filename().u8string();
  std::string bytes, bad;
  if (!NameCodePage().Encode(
          std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()), &bytes,
          &bad) ||
      !IsPlainFileName(bytes)) {
    return std::nullopt;
  }
  return std::string(folder) + kSeparator + bytes;
}

std::optional<std::filesystem::path> PlaceOf(std::string_view storedName,
                                             const std::filesystem::path& root) {
  // A name without a backslash has no folder and is refused.
  const std::size_t cut = storedName.find(kSeparator);
  if (cut == std::string_view::npos) return std::nullopt;
  const std::string_view folder = storedName.substr(0, cut);
  const std::string_view name = storedName.substr(cut + 1);
  // The folder must match exactly, so "data\a.dbf" is refused. A second backslash lands in name
  // and fails IsPlainFileName, which keeps members out of sub-folders.
  if ((folder != kDataFolder && folder != kArchiveFolder) || !IsPlainFileName(name)) {
    return std::nullopt;
  }
  const std::string utf8 = NameCodePage().Decode(name);
  const std::u8string u8(utf8.begin(), utf8.end());
  // For example, "Arhiva\b.dbf" under root r gives r/Arhiva/b.dbf.
  return root / std::filesystem::path(std::u8string(folder.begin(), folder.end())) /
         std::filesystem::path(u8);
}

std::string ComparableName(std::string_view storedName) {
  // Windows-1250 small letters whose capital is not 0x20 below them, and their capitals.
  constexpr std::string_view kSmall = "\x9A\x9C\x9D\x9E\x9F\xB3\xB9\xBA\xBE\xBF";
  constexpr std::string_view kCapital = "\x8A\x8C\x8D\x8E\x8F\xA3\xA5\xAA\xBC\xAF";
  std::string name(storedName);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  for (char& c : name) {
    const auto b = static_cast<unsigned char>(c);
    // ASCII a–z and bytes 0xE0–0xFE except 0xF7 drop by 0x20; the remaining pairs are looked up by
    // their index in the two tables.
    if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7)) {
      c = static_cast<char>(b - 0x20);
    } else if (const std::size_t at = kSmall.find(c); at != std::string_view::npos) {
      c = kCapital[at];
    }
  }
  return name;
}

std::string PrintableName(std::string_view storedName) {
  std::string text = NameCodePage().Decode(storedName);
  for (char& c : text) {
    // Decoded UTF-8 bytes of multi-byte characters are 0x80 or above, so only single-byte control
    // characters become "?".
    if (static_cast<unsigned char>(c) < 32 || c == 0x7F) c = '?';
  }
  return text;
}

}  // namespace lumi::archive
