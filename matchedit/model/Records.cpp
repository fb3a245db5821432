/*
 * Gives each PictureBlob its own copy of the picture bytes, with copying and assignment both going
 * through Assign, and frees the clocks an Echessboard_data owns.
 */
#include <cstring>

#include "matchedit/records.h"

PictureBlob::PictureBlob(const PictureBlob& o) : bFlag(o.bFlag), sText(o.sText) {
  Assign(o.pData, o.nSize);
}

PictureBlob& PictureBlob::operator=(const PictureBlob& o) {
  if (this != &o) {
    Assign(o.pData, o.nSize);
    bFlag = o.bFlag;
    sText = o.sText;
  }
  return *this;
}

PictureBlob::~PictureBlob() { Clear(); }

void PictureBlob::Assign(const void* data, unsigned int size) {
  // Copying before the old buffer is freed keeps the blob intact if new throws.
  unsigned char* copy = nullptr;
  if (data && size > 0) {
    copy = new unsigned char[size];
    std::memcpy(copy, data, size);
  }
  delete[] pData;
  pData = copy;
  nSize = copy ? size : 0;
}

void PictureBlob::Clear() {
  delete[] pData;
  pData = nullptr;
  nSize = 0;
}

Echessboard_data::~Echessboard_data() {
  for (Chessclock_sd_Basics* c : Clocks) delete c;
  Clocks.RemoveAll();
}
