/*
 * Checks the LZ77 block coder by fixed bytes, by round trips and against a second encoder.
 * Compressed wraps Compress, and RowLikeBytes supplies repetitive input from a seed. The packed
 * stream carries no block length, so Decompress is told the exact size and returns 1 when it fills
 * it. ReferenceCompress rebuilds the format slowly, and the last test demands equal bytes, so even
 * a different but decodable choice of match fails.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "datastore/CompressLZ77.h"

namespace {

std::vector<unsigned char> Compressed(CCompressLZ77& c, std::vector<unsigned char> src, int* result) {
  // Six spare bytes because the encoder may start one more token just before the output reaches
  // the input's size, and a token takes at most 48 bits. They are zeroed since Compress leaves the
  // tail bits of its last byte alone.
  std::vector<unsigned char> out(src.size() + 6, 0);
  *result = c.Compress(src.data(), static_cast<int>(src.size()), out.data());
  // Both 0 (not smaller) and -1 (block too large) come back as an empty vector; only `result`
  // tells them apart.
  out.resize(*result > 0 ? static_cast<size_t>(*result) : 0);
  return out;
}

// Text-like bytes with repeats, like the rows of a competition file.
std::vector<unsigned char> RowLikeBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  const char* names[] = {"张三", "李四", "王五", "Club A", "北京队", "round", "2024-05-01"};
  std::vector<unsigned char> v;
  while (v.size() < n) {
    std::string row = std::string(names[gen() % 7]) + ";" + std::to_string(gen() % 2000) + ";" +
                      std::string(names[gen() % 7]) + "\n";
    v.insert(v.end(), row.begin(), row.end());
    if (gen() % 5 == 0) v.push_back(static_cast<unsigned char>(gen()));
  }
  // The cut may fall inside a row or a multi-byte character; the coder sees only bytes.
  v.resize(n);
  return v;
}

}  // namespace

// The 20 bytes are coded as two literals of 9 bits, then matches of 2, 4, 8 and 4 bytes, since a
// match may copy only what is already produced. That is 18+3+6+9+8 = 44 bits, hence 6 bytes.
TEST(TestCompressLZ77, RunOfTwentyBytesGivesTheKnownStream) {
  CCompressLZ77 c;
  int n = 0;
  auto out = Compressed(c, std::vector<unsigned char>(20, 0x61), &n);
  ASSERT_EQ(n, 6);
  EXPECT_EQ(out, (std::vector<unsigned char>{0x30, 0x98, 0x66, 0x9D, 0x8D, 0x00}));

  std::vector<unsigned char> back(20, 0);
  ASSERT_EQ(c.Decompress(back.data(), 20, out.data(), n), 1);
  EXPECT_EQ(back, std::vector<unsigned char>(20, 0x61));
}

TEST(TestCompressLZ77, WriterKeepsTheUnwrittenLowBitsOfTheLastByte) {
  CCompressLZ77 c;
  std::vector<unsigned char> src(20, 0x61), out(26, 0xFF);
  ASSERT_EQ(c.Compress(src.data(), 20, out.data()), 6);
  // 44 bits written: the last byte keeps its four low bits from the buffer.
  EXPECT_EQ(out[5], 0x0F);
  EXPECT_EQ(out[4], 0x8D);
}

// 65536 bytes is the largest block accepted in either direction; one more gives -1 from Compress
// and 0 from Decompress.
TEST(TestCompressLZ77, BlockSizeLimits) {
  CCompressLZ77 c;
  std::vector<unsigned char> big(65537, 'x'), out(65537 + 6);
  EXPECT_EQ(c.Compress(big.data(), 65537, out.data()), -1);
  EXPECT_EQ(c.Compress(big.data(), 0, out.data()), 0);
  EXPECT_EQ(c.Decompress(big.data(), 65537, out.data(), 10), 0);

  auto block = RowLikeBytes(65536, 1);
  int n = 0;
  auto packed = Compressed(c, block, &n);
  ASSERT_GT(n, 0);
  ASSERT_LT(n, 65536);
  std::vector<unsigned char> back(65536);
  ASSERT_EQ(c.Decompress(back.data(), 65536, packed.data(), n), 1);
  EXPECT_EQ(back, block);
}

// The instance is shared on purpose: matches remembered from one block must not leak into the
// next.
TEST(TestCompressLZ77, RoundTripsAssortedBlocksWithOneInstance) {
  CCompressLZ77 c;
  for (unsigned seed = 0; seed < 12; ++seed) {
    const size_t len = 3 + seed * 5000;
    auto block = RowLikeBytes(len, seed);
    // For seed 0 the block is 3 bytes and this range is empty (1 to 1).
    if (seed % 3 == 0) std::fill(block.begin() + len / 3, block.begin() + len / 2, 0);  // a long run
    int n = 0;
    auto packed = Compressed(c, block, &n);
    if (n == 0) continue;  // not smaller: stored raw by the caller
    std::vector<unsigned char> back(len);
    ASSERT_EQ(c.Decompress(back.data(), static_cast<int>(len), packed.data(), n), 1) << seed;
    EXPECT_EQ(back, block) << seed;
  }
}

// A literal costs 9 bits for 8, so without enough repeats the output would outgrow the input.
TEST(TestCompressLZ77, IncompressibleDataGivesZero) {
  std::mt19937 gen(7);
  std::vector<unsigned char> src(4096);
  for (auto& b : src) b = static_cast<unsigned char>(gen());
  CCompressLZ77 c;
  std::vector<unsigned char> out(src.size() + 6);
  EXPECT_EQ(c.Compress(src.data(), static_cast<int>(src.size()), out.data()), 0);
}

TEST(TestCompressLZ77, DamagedStreamsAreRefused) {
  CCompressLZ77 c;
  auto block = RowLikeBytes(8000, 3);
  int n = 0;
  auto packed = Compressed(c, block, &n);
  ASSERT_GT(n, 10);
  std::vector<unsigned char> back(8000);
  // Cut short: the decoder runs out of input before the block is complete.
  EXPECT_EQ(c.Decompress(back.data(), 8000, packed.data(), n / 2), 0);
  // A match pointing past what was produced.
  // Two literals, then a match of length 2 at offset 1 (needs byte 2 too).
  const unsigned char badOffset[] = {0x30, 0x98, 0x68, 0x00};
  // After the 18 literal bits come 1 (match), 0 (length 2) and 1 (offset 1, one bit wide as two
  // bytes exist).
  std::vector<unsigned char> small(5);
  EXPECT_EQ(c.Decompress(small.data(), 5, badOffset, 4), 0);
  // A length code of all one-bits.
  std::vector<unsigned char> ones(64, 0xFF);
  EXPECT_EQ(c.Decompress(back.data(), 8000, ones.data(), 64), 0);
  // Random garbage never reads or writes out of bounds (checked by the
  // sanitizers) and is mostly refused.
  std::mt19937 gen(11);
  // The result is not asserted, because random bytes can happen to form a valid stream.
  for (int i = 0; i < 300; ++i) {
    std::vector<unsigned char> junk(1 + gen() % 200);
    for (auto& b : junk) b = static_cast<unsigned char>(gen());
    std::vector<unsigned char> dst(1 + gen() % 400);
    c.Decompress(dst.data(), static_cast<int>(dst.size()), junk.data(), static_cast<int>(junk.size()));
  }
}

namespace {

// The encoder written straight from the format description, without any
// shortcut, to hold the real one to the same bytes.
std::vector<unsigned char> ReferenceCompress(const std::vector<unsigned char>& src) {
  // Positions of one byte pair. A run of equal bytes shares a single node: "aaaa" has the pair at
  // 0, 1 and 2 but gives only {0, 2}, so matches into it are tried from its start alone.
  struct Node {
    int start, runEnd;
  };
  std::vector<std::vector<Node>> chains(65536);  // newest last
  std::vector<unsigned char> out(src.size() + 6, 0);
  size_t bit = 0;
  // Appends the low `bits` bits of v, highest first. It only sets ones, so `out` must start
  // zeroed.
  auto put = [&](unsigned long v, int bits) {
    for (int i = bits - 1; i >= 0; --i, ++bit)
      if ((v >> i) & 1) out[bit / 8] |= static_cast<unsigned char>(0x80 >> (bit % 8));
  };
  const int n = static_cast<int>(src.size());
  int window = 0;
  // Moves bytes into the window. A pair is entered only once its second byte is inside, so every
  // node has at least two bytes to copy.
  auto grow = [&](int by) {
    for (int k = 0; k < by; ++k) {
      ++window;
      if (window < 2) continue;
      const int p = window - 2;
      auto& ch = chains[src[p] * 256 + src[p + 1]];
      if (src[p] == src[p + 1] && !ch.empty() && ch.back().runEnd == p - 1)
        ch.back().runEnd = p;
      else
        ch.push_back({p, p});
    }
  };
  for (int i = 0; i < n;) {
    // An empty result stands for "not smaller", as in Compressed. Testing before each token also
    // keeps the writes within the six spare bytes.
    if (static_cast<int>(bit / 8) >= n) return {};
    const std::vector<Node>* ch = i < n - 1 ? &chains[src[i] * 256 + src[i + 1]] : nullptr;
    if (ch && !ch->empty()) {
      // The search runs from newest to oldest and replaces only on a strictly longer match, so the
      // newest wins a tie.
      int bestOff = ch->back().start, bestLen = 2;
      for (auto it = ch->rbegin(); it != ch->rend(); ++it) {
        // The source must end inside the window; a match never overlaps the bytes it produces.
        const int m = std::min(n - i, window - it->start);
        int len = 2;
        if (m >= 3)
          while (len < m && src[i + len] == src[it->start + len]) ++len;
        if (len > bestLen) bestLen = len, bestOff = it->start;
      }
      put(1, 1);
      // Length code: e ones, a zero, then the low e bits of length-1, whose top bit is implied.
      // Length 8 gives q = 7, e = 2 and the bits 11 0 11.
      const unsigned long q = bestLen - 1;
      int e = 0;
      while ((q >> (e + 1)) != 0) ++e;
      put((1ul << e) - 1, e);
      put(0, 1);
      put(q, e);
      int w = 0;
      while ((1 << w) < window) ++w;
      // The offset counts from the block's start, in just enough bits for the window before this
      // match: 4 bits for 16 bytes. So the window grows only afterwards.
      put(static_cast<unsigned long>(bestOff), w);
      grow(bestLen);
      i += bestLen;
    } else {
      put(0, 1);
      put(src[i], 8);
      grow(1);
      ++i;
    }
  }
  const size_t total = (bit + 7) / 8;
  if (static_cast<int>(total) >= n) return {};
  out.resize(total);
  return out;
}

}  // namespace

TEST(TestCompressLZ77, MatchesTheFormatDescriptionByteForByte) {
  CCompressLZ77 c;
  for (unsigned seed = 20; seed < 26; ++seed) {
    auto block = RowLikeBytes(2000 + (seed - 20) * 12000, seed);
    // Odd seeds get a run of 600 equal bytes, to compare how the two encoders treat runs.
    if (seed % 2) std::fill(block.begin() + 100, block.begin() + 700, 'a');
    int n = 0;
    auto ours = Compressed(c, block, &n);
    EXPECT_EQ(ours, ReferenceCompress(block)) << seed;
  }
}
