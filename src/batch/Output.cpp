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
  // Pieces of about kBlockCells cells each: whole rows, or columns of one
  // row wider than that (the neighbourhood's group is one row of a cell per
  // row of the group), so that a few very wide rows are shared out as well
  // as many narrow ones.
  struct Piece {
    int firstRow, lastRow;                    // whole rows, or
    int row = -1, firstCol = 0, lastCol = 0;  // part of one row
    bool endsLine = false;
  };
  std::vector<Piece> pieces;
  size_t cells = kBlockCells;
  for (int row = first; row <= last; ++row) {
    const int width = vorn::RowTextLastCol(grid, row, style);
    if (static_cast<size_t>(std::max(width, 0)) + 1 > kBlockCells) {
      for (int col = 0; col <= width; col += static_cast<int>(kBlockCells)) {
        const int end = std::min(width, col + static_cast<int>(kBlockCells) - 1);
        pieces.push_back({0, -1, row, col, end, end == width});
      }
      cells = kBlockCells;
      continue;
    }
    if (cells >= kBlockCells) {
      pieces.push_back({row, row});
      cells = 0;
    }
    pieces.back().lastRow = row;
    cells += static_cast<size_t>(std::max(width, 0)) + 1;
  }
  const size_t threads = std::min(vorn::HardwareThreads(), pieces.size());
  std::vector<std::string> texts(threads);
  for (size_t wave = 0; wave < pieces.size(); wave += threads) {
    const size_t inWave = std::min(threads, pieces.size() - wave);
    vorn::ForEachIndex(inWave, inWave, [&](size_t slot, size_t) {
      const Piece& piece = pieces[wave + slot];
      std::string text;
      if (piece.row >= 0) {
        vorn::AppendRowCells(text, grid, piece.row, piece.firstCol, piece.lastCol, style);
        if (piece.endsLine) text += style.lineEnd;
      } else {
        vorn::AppendGridRows(text, grid, piece.firstRow, piece.lastRow, style);
      }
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
