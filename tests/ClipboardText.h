// Reads tab-separated clipboard text back into cells the way spreadsheets
// read a paste: a cell that begins with a quote runs to the closing quote
// (a doubled quote is one quote, tabs and line ends inside are text); lines
// end in LF or CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorn::testing_text {

inline std::vector<std::vector<std::string>> ParseClipboardTsv(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  size_t i = 0;
  while (i < text.size()) {
    if (cell.empty() && text[i] == '"') {
      for (++i; i < text.size(); ++i) {
        if (text[i] != '"') {
          cell += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
          cell += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
      continue;
    }
    const char c = text[i++];
    if (c == '\t') {
      row.push_back(std::move(cell));
      cell.clear();
    } else if (c == '\n' || (c == '\r' && i < text.size() && text[i] == '\n')) {
      if (c == '\r') ++i;
      row.push_back(std::move(cell));
      cell.clear();
      rows.push_back(std::move(row));
      row.clear();
    } else {
      cell += c;
    }
  }
  if (!cell.empty() || !row.empty()) {
    row.push_back(std::move(cell));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vorn::testing_text
