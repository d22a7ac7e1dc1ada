/*
 * Prints aligned text tables and indented JSON. A table stores its rows first and measures them
 * all when written, so each column fits its widest cell.
 */
#include "cli/output.h"

#include <algorithm>

#include "cli/text.h"

namespace wbu::cli {

void Table::addRow(std::vector<std::string> cells) {
  for (std::string& cell : cells) cell = printable(cell);
  rows_.push_back(std::move(cells));
}

void Table::write(std::ostream& out) const {
  std::vector<std::size_t> widths;
  for (const auto& row : rows_) {
    // Rows may differ in length; taking the maximum keeps a short row from dropping columns
    // already measured.
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t column = 0; column < row.size(); ++column) {
      widths[column] = std::max(widths[column], displayWidth(row[column]));
    }
  }
  for (const auto& row : rows_) {
    std::string line;
    for (std::size_t column = 0; column < row.size(); ++column) {
      if (column > 0) line.append(2, ' ');
      line += row[column];
      line.append(widths[column] - displayWidth(row[column]), ' ');
    }
    // If the line is all blanks, npos + 1 wraps to 0 and everything is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << '\n';
  }
}

void writeJson(std::ostream& out, const Json& value) { out << value.dump(2) << '\n'; }

}  // namespace wbu::cli
