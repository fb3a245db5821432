#pragma once
// LZ77 block codec of the cloud backup: one block of at most 65,536 bytes as a
// bit stream of literals and back-references. The stream format and the match
// finder are fixed: backups made by any copy of the program must decode here,
// and this encoder must produce the same bytes.
#include <cstdint>

#include "datastore/export.h"

class DS_API CCompress {
 public:
  virtual ~CCompress() = default;
  virtual int Compress(unsigned char* src, int srclen, unsigned char* dest) = 0;
  virtual int Decompress(unsigned char* dest, int destlen, unsigned char* src) = 0;
};

class DS_API CCompressLZ77 : public CCompress {
 public:
  static constexpr int kMaxBlock = 65536;

  CCompressLZ77();
  ~CCompressLZ77() override;
  CCompressLZ77(const CCompressLZ77&) = delete;
  CCompressLZ77& operator=(const CCompressLZ77&) = delete;

  // Bytes written to `dest` (which holds srclen + 6 bytes) when fewer than
  // srclen; 0 when the stream would not be smaller; -1 when srclen > 65,536.
  int Compress(unsigned char* src, int srclen, unsigned char* dest) override;
  // Restores destlen bytes: 1 done; 0 when destlen > 65,536 or the stream is
  // damaged. Reads at most destlen bytes of `src`.
  int Decompress(unsigned char* dest, int destlen, unsigned char* src) override;
  // The same, reading at most srclen bytes of `src` (use this one when the
  // compressed size is known).
  int Decompress(unsigned char* dest, int destlen, const unsigned char* src, int srclen);

  void _InitSortTable();
  void _InsertIndexItem(int pos);
  void _ScrollWindow(int n);
  int _GetSameLen(unsigned char* src, int srclen, int pos, int offset);
  int _SeekPhase(unsigned char* src, int srclen, int pos, int* offset, int* len);
  void _OutCode(unsigned char* dest, unsigned long code, int bits, int gamma);

  struct PairNode {
    std::uint16_t start;
    std::uint16_t runEnd;
    std::uint16_t next;
  };

  unsigned char* Window = nullptr;
  int WindowSize = 0;
  std::uint16_t PairHeads[65536];
  PairNode* PairNodes = nullptr;
  int NextNode = 1;
  int OutByte = 0;
  int OutBit = 0;
};
