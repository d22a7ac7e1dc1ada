#pragma once

// How commands print: aligned tables for people, JSON for scripts.

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace wbu::cli {

// Keeps keys in the order a command adds them, so output reads the same on every run.
using Json = nlohmann::ordered_json;

// Rows of UTF-8 cells in columns two spaces apart. Cells are shown through printable(), so text
// from a bridge cannot disturb the terminal; the last column carries no trailing blanks.
class Table {
 public:
  void addRow(std::vector<std::string> cells);
  void write(std::ostream& out) const;

 private:
  std::vector<std::vector<std::string>> rows_;
};

// Indented, one value per line, and a final newline.
void writeJson(std::ostream& out, const Json& value);

}  // namespace wbu::cli
