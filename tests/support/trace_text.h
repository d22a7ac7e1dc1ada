#pragma once

// Reads a datagram trace back: the header line of each datagram and the bytes its hex lines
// show, hidden bytes as nothing. For tests that must prove what a trace shows and hides.
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace wbu::testing {

using ShownBytes = std::vector<std::optional<std::uint8_t>>;

struct TracedDatagram {
  std::string header;  // the first line
  std::string body;    // the indented line that reads the body, if any
  ShownBytes bytes;
};

inline std::vector<TracedDatagram> readTrace(const std::string& trace) {
  // "  0000  51 4c 56 58 04 01 e2 40  7f 00 00 01 00 00 00 0c  QLVX...@........": the bytes take
  // 16 columns of three and a gap from column 7 on.
  constexpr std::size_t kBytesColumn = 7;
  constexpr std::size_t kBytesWidth = 16 * 3 + 1;
  std::vector<TracedDatagram> datagrams;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const bool hexLine = line.size() > kBytesColumn && line.compare(0, 2, "  ") == 0 && line[6] == ' ' &&
                         line.find_first_not_of("0123456789abcdef", 2) == 6;
    if (!line.starts_with("  ")) {
      datagrams.push_back({line, {}, {}});
    } else if (datagrams.empty()) {
      continue;
    } else if (!hexLine) {
      datagrams.back().body = line.substr(2);
    } else {
      std::istringstream bytes(line.substr(kBytesColumn, kBytesWidth));
      for (std::string pair; bytes >> pair;) {
        if (pair == "**") {
          datagrams.back().bytes.push_back(std::nullopt);
        } else {
          datagrams.back().bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
        }
      }
    }
  }
  return datagrams;
}

// Whether the shown bytes hold `secret` anywhere, byte for byte.
inline bool shows(const ShownBytes& bytes, std::string_view secret) {
  if (secret.empty() || secret.size() > bytes.size()) return false;
  for (std::size_t start = 0; start + secret.size() <= bytes.size(); ++start) {
    bool all = true;
    for (std::size_t i = 0; i < secret.size() && all; ++i) {
      all = bytes[start + i] == static_cast<std::uint8_t>(secret[i]);
    }
    if (all) return true;
  }
  return false;
}

}  // namespace wbu::testing
