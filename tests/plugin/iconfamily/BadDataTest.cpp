// Garbage assigned to Data: random bytes, truncated real files and headers claiming far more
// than they hold. Every picture reader answers nothing and reports a status in LastError,
// without crashing, leaking or raising anything.
#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "testkit/FamilyReaders.h"
#include "testkit/TestData.h"
#include "tests/support/HostTest.h"

namespace {

using testsupport::ReaderAnswer;

// Feeds one byte string to all the readers behind ReadEveryWay and judges each answer on its own,
// so a failure names both the input and the reader that mishandled it.
class BadDataTest : public testsupport::HostTest {
 protected:
  // An empty answer list would let the loop pass without checking anything, hence the first
  // assertion. That ASSERT leaves just this helper, so the calling test still goes on to its next
  // input.
  void ExpectNothingAnswered(const std::string& what, const std::string& bytes) {
    std::vector<ReaderAnswer> answers = testsupport::ReadEveryWay(host(), bytes);
    ASSERT_FALSE(answers.empty()) << what;
    for (const ReaderAnswer& answer : answers) {
      EXPECT_TRUE(answer.callOk) << what << ", " << answer.reader << ": " << answer.error;
      EXPECT_FALSE(answer.answered) << what << ", " << answer.reader;
      EXPECT_NE(answer.lastError, 0) << what << ", " << answer.reader << " reports no status";
      EXPECT_FALSE(answer.raised) << what << ", " << answer.reader;
    }
  }
  // Most significant byte first, as lengths stand in an icns file: 264 becomes 00 00 01 08. The
  // braces build the string from four separate chars, so zero bytes are kept and do not end it.
  static std::string BigEndian(uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
  }
};

// The readers do answer sound bytes, so the checks below can tell garbage from a family.
TEST_F(BadDataTest, ASoundFamilyIsAnswered) {
  // Both lengths count their own 8-byte header: the member is 8 + 256 = 264 bytes, and the family
  // around it 8 + 264 = 272.
  std::string family = "icns" + BigEndian(8 + 8 + 256) + "ics8" + BigEndian(8 + 256) +
                       std::string(256, '\x11');
  bool small8 = false, icon16 = false;
  for (const ReaderAnswer& answer : testsupport::ReadEveryWay(host(), family)) {
    EXPECT_TRUE(answer.callOk) << answer.reader << ": " << answer.error;
    // Readers are found by their name string. If one is renamed, its flag stays false and the test
    // fails instead of passing unnoticed.
    if (answer.reader == "Small8BitData") small8 = answer.answered && answer.lastError == 0;
    if (answer.reader == "IconImage(16)") icon16 = answer.answered;
  }
  EXPECT_TRUE(small8);
  EXPECT_TRUE(icon16);
}

TEST_F(BadDataTest, RandomBytes) {
  // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing input
  // comes back on the next run.
  std::mt19937 random(20261224);
  // 7, 8 and 9 lie just below, at and just above the size of an element header.
  for (size_t length : {1u, 7u, 8u, 9u, 64u, 300u, 4096u}) {
    std::string bytes(length, '\0');
    for (char& b : bytes) b = char(random());
    ExpectNothingAnswered("random " + std::to_string(length) + " bytes", bytes);
    // The same behind a sound-looking header of the right length.
    std::string framed = "icns" + BigEndian(uint32_t(length + 8)) + bytes;
    // The outer length is true here, so a reader gets past the family header and has to cope with
    // the random bytes as members.
    ExpectNothingAnswered("random element of " + std::to_string(length) + " bytes", framed);
  }
}

TEST_F(BadDataTest, HeadersClaimingMoreThanTheyHold) {
  const std::string member = "ics8" + BigEndian(8 + 256) + std::string(256, '\x11');
  // The largest positive signed 32-bit value, the first one that turns negative when read as
  // signed, the largest unsigned one, and 273, a single byte more than the 272 really there.
  for (uint32_t claimed : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 8u + 256u + 8u + 1u}) {
    ExpectNothingAnswered("a family claiming " + std::to_string(claimed) + " bytes",
                          "icns" + BigEndian(claimed) + member);
  }
  // The family's own length is right, 8 + 8 + 16 = 32. The false claim sits one level down, in the
  // member.
  ExpectNothingAnswered("a member claiming 2 GB", "icns" + BigEndian(8 + 8 + 16) + "ics8" +
                                                      BigEndian(0x80000000u) + std::string(16, 'x'));
  // A member header alone takes 8 bytes, so taking the header off a length of 4 would go below
  // zero.
  ExpectNothingAnswered("a member shorter than its header",
                        "icns" + BigEndian(8 + 8) + "ics8" + BigEndian(4));
}

// The real icon files, read whole.
std::vector<std::pair<std::string, std::string>> RealFiles() {
  std::vector<std::pair<std::string, std::string>> files;
  std::string folder = testsupport::SharedDataDir() + "/icns";
  DIR* dir = opendir(folder.c_str());
  // An unreadable folder gives an empty list, which the tests below turn into a skip rather than a
  // failure.
  if (dir == nullptr) return files;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    // The size test comes first because size() - 5 would wrap around for shorter names such as "."
    // and "..".
    if (name.size() <= 5 || name.substr(name.size() - 5) != ".icns") continue;
    std::ifstream in(folder + "/" + name, std::ios::binary);
    files.emplace_back(name, std::string((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>()));
  }
  closedir(dir);
  return files;
}

// Real files hold an image wherever they hold a mask: every reader answers, or says why not.
TEST_F(BadDataTest, RealFilesAnswerOrReportAStatus) {
  auto files = RealFiles();
  if (files.empty()) GTEST_SKIP() << testsupport::SharedDataMissing("icns");
  for (const auto& file : files) {
    // ExpectNothingAnswered does not fit here: a real file may lack the member one reader wants
    // and hold the one another wants.
    for (const ReaderAnswer& answer : testsupport::ReadEveryWay(host(), file.second)) {
      EXPECT_TRUE(answer.callOk) << file.first << ", " << answer.reader << ": " << answer.error;
      EXPECT_TRUE(answer.answered || answer.lastError != 0) << file.first << ", " << answer.reader;
    }
  }
}

TEST_F(BadDataTest, TruncatedRealFiles) {
  auto files = RealFiles();
  if (files.empty()) GTEST_SKIP() << testsupport::SharedDataMissing("icns");
  for (const auto& file : files) {
    const std::string& name = file.first;
    const std::string& bytes = file.second;
    // The cuts fall inside the type, right after the family header, inside the first member's
    // header, halfway, and one byte before the end.
    for (size_t cut : {size_t(3), size_t(8), size_t(12), bytes.size() / 2, bytes.size() - 1}) {
      // Skips cuts that would shorten nothing. It also covers an empty file, for which size() - 1
      // wraps to a huge number.
      if (cut >= bytes.size()) continue;
      ExpectNothingAnswered(name + " cut to " + std::to_string(cut) + " bytes", bytes.substr(0, cut));
    }
  }
}

}  // namespace
