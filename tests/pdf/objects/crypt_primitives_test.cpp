/*
 * Checks the PDF encryption primitives against known answers and against OpenSSL. It covers MD5
 * over whole and split input, RC4 key setup and enciphering, password padding and byte copying. It
 * also covers the AES block cipher, per-object AES keys, and the padded and ciphertext-stealing
 * layouts of EncryptBytes, DecryptBytes and DecryptWithKey. The AES tests share one fixed MD5
 * context made by ObjectMaterial, from which ObjectKey derives the key.
 */
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include "pdf/objects/stream_exceptions.h"
#include "pdf/objects/vn_crypt_stream.h"
#include "pdf/objects/vnx_aes_crypt.h"
#include "pdf/objects/crypt_test_util.h"

namespace {

using P = TvnCryptPrimitives;

// Runs the MD5 steps in order (Init, one Update over the whole text, Final) and answers the
// 16-byte digest in lower-case hex.
std::string Md5Hex(const std::string& AText) {
  TvnMD5Context ctx;
  P::MD5Init(ctx);
  P::MD5Update(ctx, reinterpret_cast<const uint8_t*>(AText.data()),
               static_cast<uint32_t>(AText.size()));
  MD5Digest d;
  P::MD5Final(ctx, d);
  return ToHex(d.data(), d.size());
}

// RFC 1321, A.5.
TEST(CryptMD5, Rfc1321TestSuite) {
  const struct {
    const char* In;
    const char* Digest;
  } kCases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.Digest, Md5Hex(c.In)) << '"' << c.In << '"';
}

// Any split of the input into updates gives OpenSSL's digest, also across
// the 56- and 64-byte boundaries of the padding.
TEST(CryptMD5, ChunkedUpdatesMatchOpenSSL) {
  std::mt19937 rng(7);
  // MD5 padding needs nine more bytes, so 55 bytes end in one 64-byte block while 56 spill into a
  // second. 119 and 120 repeat that edge one block later.
  for (size_t len : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u, 4099u}) {
    std::string data(len, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    unsigned char ref[16];
    unsigned int refLen = 0;
    EVP_Digest(data.data(), data.size(), ref, &refLen, EVP_md5(), nullptr);

    TvnMD5Context ctx;
    P::MD5Init(ctx);
    size_t pos = 0;
    while (pos < len) {
      // rng() % 70 may be 0, so empty updates occur as well as chunks longer than a block.
      const size_t n = std::min<size_t>(len - pos, rng() % 70);
      P::MD5Update(ctx, reinterpret_cast<const uint8_t*>(data.data()) + pos,
                   static_cast<uint32_t>(n));
      pos += n;
    }
    MD5Digest d;
    P::MD5Final(ctx, d);
    EXPECT_EQ(ToHex(ref, 16), ToHex(d.data(), 16)) << len;
    // The finished context holds nothing of the message any more.
    TvnMD5Context zero{};
    EXPECT_EQ(0, std::memcmp(&ctx, &zero, sizeof(ctx)));
  }
}

// Answers the enciphered text in hex, with the RC4 state set up fresh for each call.
std::string Rc4Hex(const std::string& AKey, const std::string& AText) {
  TvnRC4Data data;
  P::RC4Init(data, reinterpret_cast<const uint8_t*>(AKey.data()),
             static_cast<int32_t>(AKey.size()));
  std::string out(AText.size(), '\0');
  P::RC4Crypt(data, reinterpret_cast<const uint8_t*>(AText.data()),
              reinterpret_cast<uint8_t*>(out.data()), static_cast<int32_t>(AText.size()));
  return ToHex(out);
}

TEST(CryptRC4, KnownAnswers) {
  EXPECT_EQ("bbf316e8d940af0ad3", Rc4Hex("Key", "Plaintext"));
  EXPECT_EQ("1021bf0420", Rc4Hex("Wiki", "pedia"));
  EXPECT_EQ("4543cb48deea40ac797757fb1333", Rc4Hex("Secret", "Attack at dawn"));
  // RFC 6229, 40-bit key 0x0102030405, key stream offsets 0 and 16.
  EXPECT_EQ("b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919",
            Rc4Hex(FromHex("0102030405"), std::string(32, '\0')));
}

TEST(CryptRC4, InPlaceRoundTripAndStateCopy) {
  const std::string key = FromHex("0102030405060708090a0b0c0d0e0f10");
  TvnRC4Data data;
  P::RC4Init(data, reinterpret_cast<const uint8_t*>(key.data()), 16);
  // Right after RC4Init, the working state Key and the saved OrgKey hold the same schedule.
  const auto scheduled = data.Key;
  EXPECT_EQ(data.OrgKey, scheduled);
  std::string text = "a message of some length, enciphered in place";
  const std::string original = text;
  auto* bytes = reinterpret_cast<uint8_t*>(text.data());
  P::RC4Crypt(data, bytes, bytes, static_cast<int32_t>(text.size()));
  EXPECT_NE(original, text);
  // Re-initialising restarts the keystream, and since RC4 is its own inverse, a second pass in
  // place restores the text.
  P::RC4Init(data, reinterpret_cast<const uint8_t*>(key.data()), 16);
  P::RC4Crypt(data, bytes, bytes, static_cast<int32_t>(text.size()));
  EXPECT_EQ(original, text);
}

TEST(CryptRC4, KeyLengthOutsideRangeRaises) {
  uint8_t key[300] = {};
  TvnRC4Data data;
  // Only lengths 1 to 256 are accepted, and the 300-byte buffer lets 257 be tried without reading
  // past it.
  for (int32_t len : {0, -1, 257}) {
    try {
      P::RC4Init(data, key, len);
      FAIL() << len;
    } catch (const StreamExceptions::ExInvalidKeyLen& e) {
      EXPECT_STREQ("RC4: Invalid key length", e.what());
    }
  }
  EXPECT_NO_THROW(P::RC4Init(data, key, 1));
  EXPECT_NO_THROW(P::RC4Init(data, key, 256));
}

TEST(CryptPadding, PasswordPadding) {
  std::array<uint8_t, 32> out;
  P::PasswordPadding("", out);
  EXPECT_EQ(kPasswordPadding, out);
  // A password shorter than 32 bytes is followed by padding up to 32, and one of 40 bytes is cut
  // to its first 32.
  P::PasswordPadding("user", out);
  EXPECT_EQ("75736572" "28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe",
            ToHex(out.data(), 32));
  const std::string longer(40, 'x');
  P::PasswordPadding(longer, out);
  EXPECT_EQ(std::string(32, 'x'), std::string(out.begin(), out.end()));
}

TEST(CryptPadding, CopyValue) {
  uint8_t to[6] = {9, 9, 9, 9, 9, 9};
  const uint8_t from[4] = {1, 2, 3, 4};
  // Three bytes from from[1] onward land at to[2], giving {9, 9, 2, 3, 4, 9}.
  P::CopyValue(to, from, 2, 1, 3);
  EXPECT_EQ((std::vector<uint8_t>{9, 9, 2, 3, 4, 9}), std::vector<uint8_t>(to, to + 6));
  P::CopyValue(to, from, 0, 0, 0);
  // Counts of zero or below copy nothing, so to[0] keeps its 9.
  P::CopyValue(to, from, 0, 0, -3);
  EXPECT_EQ(9, to[0]);
}

// FIPS 197, C.1 and NIST SP 800-38A, F.2.1/F.2.2 (CBC-AES128).
TEST(CryptAES, BlockCipherKnownAnswers) {
  const std::string key1 = FromHex("000102030405060708090a0b0c0d0e0f");
  const std::string plain1 = FromHex("00112233445566778899aabbccddeeff");
  uint8_t out[64];
  // With no IV given, one 16-byte block is checked on its own.
  TvnxAESCrypt::CipherBlocks(true, U8(key1), nullptr, U8(plain1), out, 16);
  EXPECT_EQ("69c4e0d86a7b0430d8cdb78070b4c55a", ToHex(out, 16));

  const std::string key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
  const std::string iv = FromHex("000102030405060708090a0b0c0d0e0f");
  const std::string plain = FromHex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const std::string cipher =
      "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
      "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7";
  // The 64 bytes are four CBC blocks, each chained to the one before it and the first to the IV.
  // Deciphering with the same key and IV gives the plain text back.
  TvnxAESCrypt::CipherBlocks(true, U8(key), U8(iv), U8(plain), out, 64);
  EXPECT_EQ(cipher, ToHex(out, 64));
  const std::string c = FromHex(cipher);
  TvnxAESCrypt::CipherBlocks(false, U8(key), U8(iv), U8(c), out, 64);
  EXPECT_EQ(ToHex(plain), ToHex(out, 64));
}

TvnMD5Context ObjectMaterial() {
  TvnMD5Context ctx;
  P::MD5Init(ctx);
  // A fixed 21-byte input; the tests only need the same context each time.
  const uint8_t material[21] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 7, 0, 0, 0, 0};
  P::MD5Update(ctx, material, 21);
  return ctx;
}

TEST(CryptAES, ObjectKeyAppendsSaltAndLeavesStateAlone) {
  const TvnMD5Context ctx = ObjectMaterial();
  const TvnMD5Context before = ctx;
  MD5Digest key;
  TvnxAESCrypt::ObjectKey(ctx, key);
  // ObjectKey works on a copy, so the context passed in is unchanged after the call.
  EXPECT_EQ(0, std::memcmp(&ctx, &before, sizeof(ctx)));
  TvnMD5Context ref = ObjectMaterial();
  // The key should equal MD5 of the material followed by the four bytes sAlT.
  P::MD5Update(ref, reinterpret_cast<const uint8_t*>("sAlT"), 4);
  MD5Digest expected;
  P::MD5Final(ref, expected);
  EXPECT_EQ(expected, key);
}

TEST(CryptAES, PaddingAndLengths) {
  const TvnMD5Context ctx = ObjectMaterial();
  Bytes out, back;
  // 10 bytes: the zero block's image, then two blocks (six bytes of 6).
  const Bytes ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  TvnxAESCrypt::EncryptBytes(ten, out, ctx, 128, cmPDF);
  EXPECT_EQ(32u, out.size());  // IV + one padded block
  TvnxAESCrypt::DecryptBytes(out, back, ctx, 128, cmPDF);
  EXPECT_EQ(ten, back);
  // The first block is the zero block under the object key.
  MD5Digest key;
  TvnxAESCrypt::ObjectKey(ctx, key);
  uint8_t zeroImage[16];
  const uint8_t zero[16] = {};
  TvnxAESCrypt::CipherBlocks(true, key.data(), nullptr, zero, zeroImage, 16);
  EXPECT_EQ(ToHex(zeroImage, 16), ToHex(out.data(), 16));
  // The padding block of 10 bytes holds six 6s before enciphering.
  uint8_t plain[16];
  TvnxAESCrypt::CipherBlocks(false, key.data(), out.data(), out.data() + 16, plain, 16);
  EXPECT_EQ("0102030405060708090a060606060606", ToHex(plain, 16));

  // 32 bytes: a whole block of padding.
  const Bytes thirtyTwo(32, 0xAB);
  TvnxAESCrypt::EncryptBytes(thirtyTwo, out, ctx, 128, cmPDF);
  // 32 bytes need a whole 16-byte padding block: 16 IV + 32 data + 16 padding = 64.
  EXPECT_EQ(64u, out.size());
  TvnxAESCrypt::DecryptBytes(out, back, ctx, 128, cmPDF);
  EXPECT_EQ(thirtyTwo, back);

  // An enciphered empty string deciphers to nothing; so do a bare vector and
  // input too short to hold one.
  TvnxAESCrypt::EncryptBytes({}, out, ctx, 128, cmPDF);
  // Even empty input yields 16 IV bytes and one block of padding, 32 in all.
  EXPECT_EQ(32u, out.size());
  TvnxAESCrypt::DecryptBytes(out, back, ctx, 128, cmPDF);
  EXPECT_TRUE(back.empty());
  for (size_t n : {0u, 1u, 15u, 16u}) {
    back = {1};
    // Sixteen bytes hold an IV but no data block. back is set to {1} first so that clearing it can
    // be seen.
    TvnxAESCrypt::DecryptBytes(Bytes(n, 0x55), back, ctx, 128, cmPDF);
    EXPECT_TRUE(back.empty()) << n;
  }
}

TEST(CryptAES, InvalidPaddingCountLeavesData) {
  const std::string key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
  // 0, 17 and 255 cannot be padding counts from 1 to 16, so all 32 bytes come back.
  for (uint8_t last : {uint8_t(0), uint8_t(17), uint8_t(0xFF)}) {
    Bytes plain(32, 0x41);
    plain.back() = last;
    // The first 16 bytes stay zero and serve as the IV, with the enciphered blocks after them.
    Bytes cipher(48);
    TvnxAESCrypt::CipherBlocks(true, U8(key), nullptr, plain.data(), cipher.data() + 16, 32);
    Bytes out;
    TvnxAESCrypt::DecryptWithKey(U8(key), cipher, out);
    EXPECT_EQ(plain, out) << int(last);
  }
}

// A partial last block is ciphertext stealing of variant CS3; OpenSSL's
// CBC-CTS cipher in mode "CS3" makes the reference data.
TEST(CryptAES, CiphertextStealingCS3) {
  EVP_CIPHER* cts = EVP_CIPHER_fetch(nullptr, "AES-128-CBC-CTS", nullptr);
  if (!cts) GTEST_SKIP() << "OpenSSL has no AES-128-CBC-CTS";
  const std::string key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
  const std::string iv = FromHex("f0e0d0c0b0a090807060504030201000");
  // Lengths 17 to 50 all leave a partial final block, for example 50 = 3 * 16 + 2, which CS3
  // handles by stealing from the block before it.
  for (size_t len : {17u, 31u, 33u, 47u, 50u}) {
    Bytes plain(len);
    for (size_t i = 0; i < len; ++i) plain[i] = static_cast<uint8_t>(i * 7 + 3);
    plain.back() = 1;  // a padding count of one
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_CIPHER_PARAM_CTS_MODE, const_cast<char*>("CS3"), 0),
        OSSL_PARAM_construct_end()};
    ASSERT_EQ(1, EVP_CipherInit_ex2(c, cts, U8(key), U8(iv), 1, params));
    // DecryptWithKey takes the 16-byte IV ahead of the ciphertext, so the buffer is 16 + len
    // bytes.
    Bytes cipher(16 + len);
    std::memcpy(cipher.data(), iv.data(), 16);
    int outLen = 0;
    ASSERT_EQ(1, EVP_CipherUpdate(c, cipher.data() + 16, &outLen, plain.data(), int(len)));
    EVP_CIPHER_CTX_free(c);
    Bytes out;
    TvnxAESCrypt::DecryptWithKey(U8(key), cipher, out);
    // The padding count of one removes the last byte from the expected plain text.
    plain.pop_back();
    EXPECT_EQ(ToHex(plain.data(), plain.size()), ToHex(out.data(), out.size())) << len;
  }
  EVP_CIPHER_free(cts);
}

}  // namespace
