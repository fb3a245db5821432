// Fuzz target: the text conversions take any bytes without reading out of
// bounds, always give UTF-8 where they promise it, and every text the GBK
// encoder accepts comes back unchanged through the decoder.
#include <cstdint>
#include <string>

#include "platform/textcodec.h"

namespace {

void CheckRoundTrip(const std::string& utf8) {
  std::string gbk;
  if (!pf::Utf8ToGbk(utf8, gbk)) return;
  if (pf::GbkToUtf8(gbk) != utf8) __builtin_trap();
  if (gbk.size() != pf::GbkByteLength(utf8)) __builtin_trap();
  if (ChttpStr::G2U(ChttpStr::U2G(utf8)) != utf8) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // Read as legacy GBK bytes: the result is UTF-8, and that text survives
  // the trip out and back.
  const std::string decoded = pf::GbkToUtf8(bytes);
  if (!pf::IsValidUtf8(decoded)) __builtin_trap();
  CheckRoundTrip(decoded);
  if (!pf::IsValidUtf8(pf::DecodeLegacyText(bytes))) __builtin_trap();

  // Read as UTF-8 text.
  if (pf::IsValidUtf8(bytes)) {
    CheckRoundTrip(bytes);
    // A cut is a prefix on a character boundary within the byte budget.
    const size_t budget = size % 17;
    const std::string cut = pf::CutGbkBytes(bytes, budget);
    if (bytes.compare(0, cut.size(), cut) != 0 || !pf::IsValidUtf8(cut) || pf::GbkByteLength(cut) > budget)
      __builtin_trap();
  }
  pf::Utf8ToGbkLossy(bytes);
  pf::CompareGbk(bytes, decoded);

  // Form encoding undoes itself, but for white space other than the blank,
  // which it sends as a blank ('+'); Base64 undoes itself always.
  if (bytes.find_first_of("\t\n\v\f\r") == std::string::npos &&
      ChttpStr::UrlDecode(ChttpStr::URLEncode(bytes)) != bytes)
    __builtin_trap();
  std::string back;
  if (!pf::Base64Decode(pf::Base64Encode(bytes), back) || back != bytes) __builtin_trap();
  ChttpStr::UrlDecode(bytes);
  ChttpStr::UnicodeToChar(bytes);
  ChttpStr::strCElen(bytes);
  return 0;
}
