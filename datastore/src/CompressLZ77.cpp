#include "datastore/CompressLZ77.h"

#include <algorithm>
#include <cstring>

namespace {

// Smallest w with 2^w >= produced: the width of an offset into the block
// produced so far.
int OffsetBits(int produced) {
  int w = 0;
  while ((1 << w) < produced) ++w;
  return w;
}

// Reads bits most significant first and refuses to go past the end.
struct BitReader {
  const unsigned char* p;
  long long bitCount;
  long long pos = 0;
  bool Read(int bits, unsigned& out) {
    if (bits < 0 || pos + bits > bitCount) return false;
    unsigned v = 0;
    for (int i = 0; i < bits; ++i, ++pos) v = (v << 1) | ((p[pos >> 3] >> (7 - (pos & 7))) & 1u);
    out = v;
    return true;
  }
};

}  // namespace

CCompressLZ77::CCompressLZ77() : PairNodes(new PairNode[65536]) { _InitSortTable(); }

CCompressLZ77::~CCompressLZ77() { delete[] PairNodes; }

void CCompressLZ77::_InitSortTable() {
  std::memset(PairHeads, 0, sizeof(PairHeads));
  WindowSize = 0;
  NextNode = 1;
}

void CCompressLZ77::_InsertIndexItem(int pos) {
  const unsigned char a = Window[pos];
  const unsigned char b = Window[pos + 1];
  std::uint16_t& head = PairHeads[(a << 8) | b];
  // A run of equal bytes stays one node at the run's start, so long runs do
  // not grow the chain.
  if (a == b && head != 0 && static_cast<int>(PairNodes[head].runEnd) == pos - 1) {
    PairNodes[head].runEnd = static_cast<std::uint16_t>(pos);
    return;
  }
  const int n = NextNode++;
  PairNodes[n].start = static_cast<std::uint16_t>(pos);
  PairNodes[n].runEnd = static_cast<std::uint16_t>(pos);
  PairNodes[n].next = head;
  head = static_cast<std::uint16_t>(n);
}

void CCompressLZ77::_ScrollWindow(int n) {
  for (int i = 0; i < n; ++i) {
    ++WindowSize;
    if (WindowSize > 1) _InsertIndexItem(WindowSize - 2);
  }
}

int CCompressLZ77::_GetSameLen(unsigned char* src, int srclen, int pos, int offset) {
  const int m = std::min(srclen - pos, WindowSize - offset);
  if (m < 3) return 2;
  int len = 2;
  while (len < m && src[pos + len] == Window[offset + len]) ++len;
  return len;
}

int CCompressLZ77::_SeekPhase(unsigned char* src, int srclen, int pos, int* offset, int* len) {
  if (pos >= srclen - 1) return 0;
  std::uint16_t node = PairHeads[(src[pos] << 8) | src[pos + 1]];
  if (node == 0) return 0;
  int bestOff = PairNodes[node].start;
  int bestLen = 2;
  const int longest = srclen - pos;
  for (; node != 0 && bestLen < longest; node = PairNodes[node].next) {
    // (Once the best match reaches the end of the block nothing older can be
    // strictly longer.)
    const int s = PairNodes[node].start;
    // A candidate that differs at the best length so far (or cannot reach
    // past it) cannot be strictly longer: skip it without comparing the rest.
    if (WindowSize - s <= bestLen || src[pos + bestLen] != Window[s + bestLen]) continue;
    const int l = _GetSameLen(src, srclen, pos, s);
    // Only a strictly longer match replaces the best: the newest wins ties.
    if (l > bestLen) {
      bestLen = l;
      bestOff = s;
    }
  }
  *offset = bestOff;
  *len = bestLen;
  return 1;
}

void CCompressLZ77::_OutCode(unsigned char* dest, unsigned long code, int bits, int gamma) {
  auto put = [&](unsigned bit) {
    const unsigned char mask = static_cast<unsigned char>(0x80u >> OutBit);
    if (bit)
      dest[OutByte] |= mask;
    else
      dest[OutByte] &= static_cast<unsigned char>(~mask);
    if (++OutBit == 8) {
      OutBit = 0;
      ++OutByte;
    }
  };
  if (gamma) {
    // Length code: e one-bits, a zero-bit, then the low e bits of q = L - 1.
    const unsigned long q = code - 1;
    int e = 0;
    while ((q >> (e + 1)) != 0) ++e;
    for (int i = 0; i < e; ++i) put(1);
    put(0);
    for (int i = e - 1; i >= 0; --i) put((q >> i) & 1u);
    return;
  }
  for (int i = bits - 1; i >= 0; --i) put((code >> i) & 1u);
}

int CCompressLZ77::Compress(unsigned char* src, int srclen, unsigned char* dest) {
  OutByte = 0;
  OutBit = 0;
  if (srclen > kMaxBlock) return -1;
  if (srclen <= 0) return 0;
  _InitSortTable();
  Window = src;
  int i = 0;
  while (i < srclen) {
    if (OutByte >= srclen) return 0;
    int offset = 0;
    int len = 0;
    if (_SeekPhase(src, srclen, i, &offset, &len)) {
      _OutCode(dest, 1, 1, 0);
      _OutCode(dest, static_cast<unsigned long>(len), 0, 1);
      _OutCode(dest, static_cast<unsigned long>(offset), OffsetBits(WindowSize), 0);
      _ScrollWindow(len);
      i += len;
    } else {
      _OutCode(dest, 0, 1, 0);
      _OutCode(dest, src[i], 8, 0);
      _ScrollWindow(1);
      ++i;
    }
  }
  const int total = OutByte + (OutBit ? 1 : 0);
  return total < srclen ? total : 0;
}

int CCompressLZ77::Decompress(unsigned char* dest, int destlen, unsigned char* src) {
  return Decompress(dest, destlen, src, destlen);
}

int CCompressLZ77::Decompress(unsigned char* dest, int destlen, const unsigned char* src, int srclen) {
  OutByte = 0;
  OutBit = 0;
  WindowSize = 0;
  if (destlen < 0 || destlen > kMaxBlock) return 0;
  Window = dest;
  // A valid stream is always shorter than its block.
  const int avail = std::max(0, std::min(srclen, destlen));
  BitReader in{src, static_cast<long long>(avail) * 8};
  int produced = 0;
  while (produced < destlen) {
    unsigned flag = 0;
    if (!in.Read(1, flag)) return 0;
    if (flag == 0) {
      unsigned byte = 0;
      if (!in.Read(8, byte)) return 0;
      dest[produced++] = static_cast<unsigned char>(byte);
      continue;
    }
    int ones = 0;
    for (;;) {
      unsigned bit = 0;
      if (!in.Read(1, bit)) return 0;
      if (bit == 0) break;
      // No match in a block of at most 65,536 bytes needs more than 15.
      if (++ones > 15) return 0;
    }
    int len = 2;
    if (ones > 0) {
      unsigned v = 0;
      if (!in.Read(ones, v)) return 0;
      len = (1 << ones) + static_cast<int>(v) + 1;
    }
    unsigned offset = 0;
    if (!in.Read(OffsetBits(produced), offset)) return 0;
    if (static_cast<long long>(offset) + len > produced || produced + len > destlen) return 0;
    std::memcpy(dest + produced, dest + offset, static_cast<size_t>(len));
    produced += len;
  }
  WindowSize = produced;
  OutByte = static_cast<int>(in.pos >> 3);
  OutBit = static_cast<int>(in.pos & 7);
  return 1;
}
