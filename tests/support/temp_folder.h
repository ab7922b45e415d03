// A new folder of one's own under the system's temporary folder, on every
// system (mkdtemp is POSIX only).
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace lumi::testing {

// Makes "<temp>/<prefix>XXXXXX" with six random letters that name no folder
// yet, and returns its path.
inline std::filesystem::path MakeTempFolder(const std::string& prefix) {
  static std::mt19937_64 rng(std::random_device{}());
  const auto temp = std::filesystem::temp_directory_path();
  for (;;) {
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) name += static_cast<char>('a' + rng() % 26);
    if (std::filesystem::create_directory(temp / name)) return temp / name;
  }
}

}  // namespace lumi::testing
