// The four in-place sorts of the program: ascending over positions 1..n of a
// key vector, moving a companion vector along. One partition scheme (middle
// pivot, strict less-than in both scans, equal keys exchanged), so they are
// not stable, and several tables show ties exactly as these sorts leave them:
// every sort of a table goes through them. Element 0 is never read or moved.
#pragma once

#include <cstdint>

#include "core/ClasFund.h"

namespace vorn {

void QuickSortRI(VectR& keys, VectI& companion, const int32_t& n);
void QuickSortII(VectI& keys, VectI& companion, const int32_t& n);
// Texts compare ordinally, byte by byte as unsigned cp1252 bytes.
void QuickSortSI(VectS& keys, VectI& companion, const int32_t& n);
void QuickSortRS(VectR& keys, VectS& companion, const int32_t& n);

}  // namespace vorn
