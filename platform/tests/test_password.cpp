// One-way digests of the lock password.
#include <gtest/gtest.h>

#include "platform/password.h"

namespace {

TEST(PasswordDigest, MatchesOnlyItsPasswordAndIsSaltedEachTime) {
  for (const std::string& pw : {std::string("48205"), std::string(), std::string("锁定密码'42 $x")}) {
    std::string d = pf::MakePasswordDigest(pw);
    ASSERT_TRUE(pf::IsPasswordDigest(d)) << d;
    // Searching for an empty string succeeds at position 0, so the empty password looks for a byte
    // the digest must not hold.
    EXPECT_EQ(d.find(pw.empty() ? std::string("\x01") : pw), std::string::npos);
    EXPECT_TRUE(pf::CheckPasswordDigest(pw, d));
    EXPECT_FALSE(pf::CheckPasswordDigest(pw + "x", d));
    EXPECT_NE(pf::MakePasswordDigest(pw), d);  // a fresh salt every time
  }
  EXPECT_FALSE(pf::CheckPasswordDigest("", pf::MakePasswordDigest("a")));
}

TEST(PasswordDigest, MalformedValuesNeverMatch) {
  const std::string good = pf::MakePasswordDigest("pw");
  // The prefix "$pbkdf2-sha256$" is 15 characters long, so the search starts at the iteration
  // count and finds the "$" that ends it.
  const std::string tail = good.substr(good.find('$', 15));  // "$salt$hash"
  const std::string cases[] = {
      "",
      "pw",
      "$pbkdf2-sha256$",
      "$pbkdf2-sha256$1$" + tail.substr(1),           // too few iterations to run
      "$pbkdf2-sha256$99999999999" + tail,              // too many
      "$pbkdf2-sha256$-5" + tail,
      "$pbkdf2-sha1$210000" + tail,
      good.substr(0, good.size() - 4),                 // cut hash
      good + "$extra",
  };
  // "pw" is the password the good digest was made from, so a refusal here comes from the malformed
  // value, not from a wrong password.
  for (const std::string& c : cases) {
    EXPECT_FALSE(pf::IsPasswordDigest(c)) << c;
    EXPECT_FALSE(pf::CheckPasswordDigest("pw", c)) << c;
  }
}

}  // namespace
