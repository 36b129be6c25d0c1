// Compressing bytes in a test, with the libraries the reader decompresses
// with: gzip, xz and zstd, in one member or several joined.
#pragma once

#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <stdexcept>
#include <string>

#include "data/TableInput.h"

namespace vorn::testing {

// Makes one complete member in a single call to the library: the buffer gets the library's
// worst-case size and is then cut to the bytes written. None hands the bytes back as they are.
inline std::string CompressMember(const std::string& bytes, Compression compression) {
  std::string out;
  switch (compression) {
    case Compression::None:
      return bytes;
    case Compression::Gzip: {
      z_stream stream{};
      // Adding 16 to the window bits asks zlib for a gzip header and trailer instead of its own.
      if (deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
      out.resize(deflateBound(&stream, bytes.size()) + 64);
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
      stream.avail_in = static_cast<uInt>(bytes.size());
      stream.next_out = reinterpret_cast<Bytef*>(out.data());
      stream.avail_out = static_cast<uInt>(out.size());
      // Z_FINISH with all the input and enough room ends the stream in one call; another result
      // means it is incomplete.
      if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
      out.resize(stream.total_out);
      deflateEnd(&stream);
      return out;
    }
    case Compression::Xz: {
      out.resize(lzma_stream_buffer_bound(bytes.size()));
      // The encoder writes from this offset and moves it on, so it must start at 0.
      size_t written = 0;
      if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr,
                                  reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                  reinterpret_cast<uint8_t*>(out.data()), &written, out.size()) != LZMA_OK)
        throw std::runtime_error("lzma_easy_buffer_encode");
      out.resize(written);
      return out;
    }
    case Compression::Zstd: {
      // With the content checksum, as the zstd command writes by default.
      out.resize(ZSTD_compressBound(bytes.size()));
      ZSTD_CCtx* context = ZSTD_createCCtx();
      ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
      const size_t written = ZSTD_compress2(context, out.data(), out.size(), bytes.data(), bytes.size());
      ZSTD_freeCCtx(context);
      // The return value is either a size or an error code, so it is tested before it serves as a
      // length.
      if (ZSTD_isError(written)) throw std::runtime_error("ZSTD_compress2");
      out.resize(written);
      return out;
    }
  }
  return out;
}

// The bytes compressed, split into this many members one after another.
inline std::string Compress(const std::string& bytes, Compression compression, size_t members = 1) {
  if (compression == Compression::None) return bytes;
  std::string out;
  // The added 1 keeps the last bytes: 10 bytes in 3 members give pieces of 4, 4 and 2. The number
  // of members must not be 0.
  const size_t piece = bytes.size() / members + 1;
  for (size_t m = 0; m < members; ++m) {
    // Once the bytes run out, later members are made from empty pieces; without the limit substr
    // could throw.
    const size_t from = std::min(bytes.size(), m * piece);
    out += CompressMember(bytes.substr(from, std::min(piece, bytes.size() - from)), compression);
  }
  return out;
}

}  // namespace vorn::testing
