/*
 * Feeds TContentFuzzFixture a seed content stream that touches many kinds of operator (graphics
 * state, paths, clipping, text, XObjects, shadings, colour spaces and an inline image), then
 * hundreds of corrupted and random variants of it, then deeply nested and oversized inputs. The
 * two seed tests require Run and RunOnImageDevice to return more than 40 for the seed. The other
 * tests only require that every run comes back.
 */
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "content_fuzz_fixture.h"

namespace {

const char* const kSeed =
    "q 1 0 0 1 10 10 cm 0.5 g 0 0 100 50 re f Q\n"
    "BT /F1 12 Tf 10 20 Td (Hello) Tj [(W) -120 (orld)] TJ 14 TL T* <48656C6C6F> Tj ET\n"
    "BT /T3 10 Tf (AB A) Tj [(A) 50 (B)] TJ ET BT /F0 8 Tf <00010002> Tj ET\n"
    "/Fm Do /Fm2 Do /Im Do /G gs /A gs /Sh sh /R sh\n"
    "/CS1 cs 1 0 0 /P scn 0 0 m 50 50 l 0 50 l h f /Pattern cs /S scn 0 0 10 10 re f\n"
    "/CS0 CS 1 SC 2 w 1 J 1 j [3 2] 0 d 0 0 m 5 5 10 10 20 20 c 1 1 v 2 2 y S\n"
    "0 0 m 9 9 l W* n BI /W 2 /H 2 /BPC 8 /CS /G ID abcd EI 0 0 m 1 1 l B*\n";

TEST(ContentRandom, SeedPageRunsEveryKind) {
  TContentFuzzFixture fixture;
  EXPECT_GT(fixture.Run(kSeed), 40u);
}

// Random byte flips, cuts, splices and token soup of the seed page run to
// the end: nothing may crash, hang or leak (the sanitizer build checks).
TEST(ContentRandom, CorruptedAndRandomStreamsRunClean) {
  TContentFuzzFixture fixture;
  // A fixed seed gives every round the same input on each run, so a failing round can be
  // reproduced.
  std::mt19937 rng(20);
  const std::string seed = kSeed;
  const char* const tokens[] = {"q",  "Q",  "cm", "m",  "l",   "c",  "re", "f",  "S",  "W",  "n",  "BT", "ET",
                                "Tj", "TJ", "Tf", "Do", "gs",  "sh", "BI", "ID", "EI", "scn", "cs", "[",  "]",
                                "<<", ">>", "(",  ")",  "<",   ">",  "/F1", "/T3", "/Fm", "/P", "1e9", "-1",
                                "0",  "3.5", "/Pattern", "\"", "'", "Td", "T*", "d0", "BX", "EX", "%"};
  for (int round = 0; round < 400; ++round) {
    std::string s;
    switch (round % 4) {
      case 0: {  // byte flips
        s = seed;
        // Eight random positions get random bytes. The seed is never empty, so the modulo is
        // always defined.
        for (int k = 0; k < 8; ++k) s[rng() % s.size()] = static_cast<char>(rng() & 0xFF);
        break;
      }
      case 1: {  // a cut
        // The cut length is random below the seed's size and may be zero, so the empty stream is
        // run too.
        s = seed.substr(0, rng() % seed.size());
        break;
      }
      case 2: {  // splices of the seed into itself
        const size_t a = rng() % seed.size(), b = rng() % seed.size();
        s = seed.substr(0, a) + seed.substr(b) + seed.substr(0, b % 50);
        break;
      }
      default: {  // token soup
        for (int k = 0; k < 300; ++k) {
          s += tokens[rng() % std::size(tokens)];
          s += ' ';
        }
      }
    }
    fixture.Run(s);
    // The image device draws every fourth one, as the fuzz harness does.
    if (round % 4 == round / 4 % 4) fixture.RunOnImageDevice(s, 72);
  }
  SUCCEED();
}

TEST(ContentRandom, SeedPageRunsOnTheImageDevice) {
  TContentFuzzFixture fixture;
  EXPECT_GT(fixture.RunOnImageDevice(kSeed, 72), 40u);
}

TEST(ContentRandom, DeepNestingAndHugeInputsAreBounded) {
  TContentFuzzFixture fixture;
  std::string q(5000, 'q');
  // Every second character becomes a space, leaving 2500 separate q operators before the stroke.
  for (size_t i = 1; i < q.size(); i += 2) q[i] = ' ';
  fixture.Run(q + "0 0 m 1 1 l S");
  fixture.Run(std::string(100000, '[') + " 1 2 m");
  fixture.Run(std::string(100000, '(') + "x");
  fixture.Run("BI /W 1 /H 1 ID " + std::string(100000, 'x'));
  // The declared dimensions are far beyond the two data bytes given.
  fixture.Run("BI /W 99999999 /H 99999999 /BPC 16 /CS /CMYK ID xx EI");
  SUCCEED();
}

}  // namespace
