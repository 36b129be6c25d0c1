#include "batch/Output.h"

#include <algorithm>

#include "core/Format.h"
#include "core/GridText.h"
#include "core/Parallel.h"

namespace vorn::batch {

namespace {

// A cp1252 text as UTF-8; most grids are plain ASCII and need no copy.
void AppendUtf8(std::string& out, const std::string& cp1252) {
  const bool ascii = std::all_of(cp1252.begin(), cp1252.end(), [](char c) { return (c & 0x80) == 0; });
  out += ascii ? cp1252 : vorn::Cp1252ToUtf8(cp1252);
}

}  // namespace

void Printer::Line(const std::vector<std::string>& cells) {
  std::string text;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) text += '\t';
    vorn::AppendTsvEscaped(text, cells[i]);
  }
  text += '\n';
  AppendUtf8(pending_, text);
}

void Printer::Rows(const vorn::StringGrid& grid, int first, int last, int lastColumn) {
  if (last < first) return;
  vorn::GridTextStyle style;
  style.lastColumn = lastColumn;
  style.escapeTsv = true;
  // Blocks of whole rows holding about kBlockCells cells each, so that a
  // few very wide rows are shared out as well as many narrow ones.
  std::vector<int> blockStart;
  size_t cells = kBlockCells;
  for (int row = first; row <= last; ++row) {
    if (cells >= kBlockCells) {
      blockStart.push_back(row);
      cells = 0;
    }
    const int width = lastColumn >= 0 ? lastColumn : grid.LastFilledCol(row);
    cells += static_cast<size_t>(std::max(width, 0)) + 1;
  }
  blockStart.push_back(last + 1);
  const size_t blocks = blockStart.size() - 1;
  const size_t threads = std::min(vorn::HardwareThreads(), blocks);
  std::vector<std::string> texts(threads);
  for (size_t wave = 0; wave < blocks; wave += threads) {
    const size_t inWave = std::min(threads, blocks - wave);
    vorn::ForEachIndex(inWave, inWave, [&](size_t slot, size_t) {
      std::string text;
      vorn::AppendGridRows(text, grid, blockStart[wave + slot], blockStart[wave + slot + 1] - 1, style);
      texts[slot].clear();
      AppendUtf8(texts[slot], text);
    });
    for (size_t slot = 0; slot < inWave; ++slot) {
      pending_ += texts[slot];
      if (pending_.size() >= kChunk) Flush();
    }
  }
}

void Printer::Flush() {
  if (pending_.empty()) return;
  std::fwrite(pending_.data(), 1, pending_.size(), stdout);
  pending_.clear();
}

}  // namespace vorn::batch
