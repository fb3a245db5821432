// Fuzz target: the LZ77 decoder must refuse or decode any input without
// reading or writing out of bounds, and whatever it decodes must survive a
// compress/decompress round trip.
#include <cstdint>
#include <cstring>
#include <vector>

#include "datastore/CompressLZ77.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the block length, the rest is the stream.
  const int destlen = ((data[0] << 8) | data[1]) + 1;
  static CCompressLZ77 codec;
  std::vector<unsigned char> out(static_cast<size_t>(destlen));
  if (codec.Decompress(out.data(), destlen, data + 2, static_cast<int>(size - 2)) != 1) return 0;
  std::vector<unsigned char> packed(out.size() + 6);
  const int n = codec.Compress(out.data(), destlen, packed.data());
  if (n > 0) {
    std::vector<unsigned char> back(out.size());
    if (codec.Decompress(back.data(), destlen, packed.data(), n) != 1 || back != out) __builtin_trap();
  }
  return 0;
}
