#include <gtest/gtest.h>

#include "platform/textcodec.h"

TEST(Md5, Rfc1321Suite) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (auto& [in, out] : cases) {
    EXPECT_EQ(md5(std::string(in)), out) << in;
    EXPECT_EQ(md5(reinterpret_cast<const unsigned char*>(in), static_cast<unsigned>(strlen(in))), out) << in;
  }
}

TEST(Md5, PasswordDigestIsOverGbkBytes) {
  // The platform checks the digest of the GBK bytes of the password.
  EXPECT_EQ(md5(ChttpStr::U2G("测试")), "ff13f7f55f7154f6984d9a26d8a317f9");
}

TEST(ChttpStr, UrlEncodeDecodeTable) {
  struct Case {
    std::string plain, encoded;
  };
  const Case cases[] = {
      {"abcXYZ019", "abcXYZ019"},
      {"a b", "a+b"},
      {"a&b=c", "a%26b%3Dc"},
      {"tab\there\r\n", "tab+here++"},
      {"-_.~", "%2D%5F%2E%7E"},
      {"\xE4\xB8\xAD", "%E4%B8%AD"},
  };
  for (auto& c : cases) EXPECT_EQ(ChttpStr::URLEncode(c.plain), c.encoded) << c.plain;
  // A GBK character is two percent groups.
  EXPECT_EQ(ChttpStr::URLEncode(ChttpStr::U2G("中")), "%D6%D0");

  const Case decodes[] = {
      {"\xE4\xB8\xAD 1", "%E4%b8%AD+1"},
      {"100%", "100%"},       // too short: copied
      {"%4", "%4"},           // too short: copied
      {"%zz!", "%zz!"},       // not hex: kept
      {"a%2", "a%2"},
      {"%41%42", "%41%42"},
  };
  EXPECT_EQ(ChttpStr::UrlDecode(decodes[0].encoded), decodes[0].plain);
  EXPECT_EQ(ChttpStr::UrlDecode(decodes[1].encoded), decodes[1].plain);
  EXPECT_EQ(ChttpStr::UrlDecode(decodes[2].encoded), decodes[2].plain);
  EXPECT_EQ(ChttpStr::UrlDecode(decodes[3].encoded), decodes[3].plain);
  EXPECT_EQ(ChttpStr::UrlDecode(decodes[4].encoded), decodes[4].plain);
  EXPECT_EQ(ChttpStr::UrlDecode("%41%42"), "AB");
}

TEST(ChttpStr, GbkRoundTripAndFailure) {
  const std::string mixed = "象棋 Go 围棋-2024：第1轮《测试》";
  std::string gbk;
  ASSERT_TRUE(pf::Utf8ToGbk(mixed, gbk));
  EXPECT_NE(gbk, mixed);
  EXPECT_EQ(gbk.size(), pf::GbkByteLength(mixed));
  EXPECT_EQ(pf::GbkToUtf8(gbk), mixed);
  EXPECT_EQ(ChttpStr::G2U(ChttpStr::U2G(mixed)), mixed);
  EXPECT_EQ(ChttpStr::G2U(""), "");
  EXPECT_EQ(ChttpStr::U2G(""), "");

  // An emoji has no GBK form: the strict conversion fails and says which.
  std::string err;
  EXPECT_FALSE(pf::Utf8ToGbk("棋\xF0\x9F\x98\x80", gbk, &err));
  EXPECT_NE(err.find("\xF0\x9F\x98\x80"), std::string::npos) << err;
  EXPECT_EQ(ChttpStr::U2G("棋\xF0\x9F\x98\x80"), ChttpStr::U2G("棋") + "?");
}

TEST(ChttpStr, LengthsAndEscapes) {
  EXPECT_EQ(ChttpStr::strCElen("象棋a"), 3u);
  EXPECT_EQ(ChttpStr::strCElen(ChttpStr::U2G("象棋a")), 3u);
  EXPECT_EQ(ChttpStr::strCElen(""), 0u);
  EXPECT_EQ(ChttpStr::UnicodeToChar("\\u6d4b\\u8bd5ok"), "测试ok");
  EXPECT_EQ(ChttpStr::UnicodeToChar("\\ud83d\\ude00"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(ChttpStr::CharToUnicode("ab测"), 4);
  EXPECT_EQ(ChttpStr::UnicodeToGB2312(u"中"), ChttpStr::U2G("中"));
}

// Whatever the encoder writes, the decoder reads back as the same text. The
// euro sign is GBK's (code page 936) single byte 0x80, not GB18030's A2 E3,
// in both encoders.
TEST(TextCodec, EveryEncodableCharacterRoundTrips) {
  std::string gbk;
  ASSERT_TRUE(pf::Utf8ToGbk("价格 100€", gbk));
  EXPECT_EQ(gbk, "\xBC\xDB\xB8\xF1 100\x80");
  EXPECT_EQ(pf::GbkToUtf8(gbk), "价格 100€");
  EXPECT_EQ(pf::Utf8ToGbkLossy("€5 𝄞 €"), "\x80" "5 ? \x80");
  EXPECT_EQ(ChttpStr::U2G("¥€"), pf::Utf8ToGbkLossy("¥€"));
  // The byte counts and cuts count it as the one byte it takes.
  EXPECT_EQ(pf::GbkByteLength("价格 100€"), gbk.size());
  EXPECT_EQ(pf::CutGbkBytes("费€€", 3), "费€");

  int encoded = 0;
  for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string utf8;
    if (cp < 0x800) {
      utf8 = {char(0xC0 | (cp >> 6)), char(0x80 | (cp & 0x3F))};
    } else {
      utf8 = {char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
    }
    if (!pf::Utf8ToGbk(utf8, gbk)) continue;
    ++encoded;
    ASSERT_EQ(gbk.size(), cp == 0x20AC ? 1u : 2u) << std::hex << unsigned(cp);
    ASSERT_EQ(pf::GbkToUtf8(gbk), utf8) << std::hex << unsigned(cp);
  }
  // GBK's two-byte area holds about 21,900 characters.
  EXPECT_GT(encoded, 21000);
  EXPECT_LT(encoded, 24000);
}

TEST(TextCodec, Utf16LittleEndianToUtf8) {
  const struct {
    std::string utf16;
    std::string utf8;
  } cases[] = {
      {std::string("\x20\x5F\x09\x4E", 4), "张三"},
      {std::string("A\0", 2), "A"},
      {std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},  // a pair joined
      {std::string("\x3D\xD8" "A\0", 4), "\xEF\xBF\xBD" "A"},     // a lone high half
      {std::string("\x00\xDE", 2), "\xEF\xBF\xBD"},               // a lone low half
      {std::string("A\0B", 3), "A"},                                // an odd last byte
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(pf::Utf16LeToUtf8(c.utf16), c.utf8) << c.utf8;
  std::string built;
  pf::AppendUtf8(built, 0x20AC);
  pf::AppendUtf8(built, 'x');
  EXPECT_EQ(built, "€x");
}

TEST(TextCodec, GbkByteCutAndOrder) {
  EXPECT_EQ(pf::CutGbkBytes("ab象棋", 5), "ab象");
  EXPECT_EQ(pf::CutGbkBytes("ab象棋", 3), "ab");
  EXPECT_EQ(pf::DecodeLegacyText("\xEF\xBB\xBFok"), "ok");
  EXPECT_EQ(pf::DecodeLegacyText(ChttpStr::U2G("王")), "王");
  // GBK order puts common characters in pinyin order: an (安) < li (李) < zhang (张).
  EXPECT_LT(pf::CompareGbk("安", "李"), 0);
  EXPECT_LT(pf::CompareGbk("李", "张"), 0);
  EXPECT_EQ(pf::CompareGbk("张三", "张三"), 0);
  EXPECT_LT(pf::CompareGbk("张", "张三"), 0);
  std::string out;
  EXPECT_TRUE(pf::Base64Decode(pf::Base64Encode(std::string("\0\1xyz", 5)), out));
  EXPECT_EQ(out, std::string("\0\1xyz", 5));
  EXPECT_FALSE(pf::Base64Decode("not base64!", out));
}
