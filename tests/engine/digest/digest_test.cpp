/*
 * Checks conversion between bytes and hex digits, and MD5 computed in one call or piece by piece
 * against published values.
 */
#include "engine/digest/digest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kelvo::digest::FromHex;
using kelvo::digest::Hex;
using kelvo::digest::HexCase;
using kelvo::digest::Md5;
using kelvo::digest::Md5Hex;
using kelvo::digest::SameHex;

TEST(Hex, BytesBothWaysAndWhatIsNoHex) {
  // The explicit length is needed because the first byte is zero and would otherwise end the
  // string.
  const std::string bytes("\x00\x0a\xff\x7f", 4);
  EXPECT_EQ(Hex(bytes), "000aff7f");
  EXPECT_EQ(Hex(bytes, HexCase::Upper), "000AFF7F");
  EXPECT_EQ(FromHex("000aFF7f"), bytes);
  EXPECT_EQ(FromHex(""), std::string());
  EXPECT_EQ(FromHex("abc"), std::nullopt) << "odd length";
  EXPECT_EQ(FromHex("0g"), std::nullopt) << "no hex digit";
  EXPECT_TRUE(SameHex("00AbFf", "00abff"));
  // Equal leading digits are not enough; the lengths must match too.
  EXPECT_FALSE(SameHex("00ab", "00ab00"));
  EXPECT_FALSE(SameHex("00ab", "00ac"));
}

// Known digests (RFC 1321's test suite).
TEST(Md5, KnownDigestsAndPiecesAddUpToTheWhole) {
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5Hex("abc", HexCase::Upper), "900150983CD24FB0D6963F7D28E17F72");
  Md5 running;
  // The pieces together spell the suite's input "message digest", so the final value is its known
  // digest.
  running.Update("message ");
  EXPECT_EQ(running.PeekHex(), Md5Hex("message ")) << "a peek leaves the digest running";
  running.Update("digest");
  EXPECT_EQ(running.FinishHex(), "f96b697d7cb7938d525a2f31aaf161d0");
}

}  // namespace
