// FSRef and FSSpec values standing for paths.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "FileManager.h"
#include "tests/support/QuickDrawScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// Paths are turned into FSRef and FSSpec values and back, and the results are compared with the
// path each test began with. The fixture puts one real file in a scratch folder; names beside it
// that were not created serve for the not-found cases. PathOf and NameOf turn the values back into
// strings for comparison. Bytes lends the string's own storage, so its pointer must not outlive
// the string: a temporary lasts just to the end of the full expression that makes the call.
const UInt8* Bytes(const std::string& s) { return reinterpret_cast<const UInt8*>(s.c_str()); }

std::string PathOf(const FSRef& ref) {
  UInt8 path[1024];
  if (FSRefMakePath(&ref, path, sizeof path) != noErr) return "<none>";
  return reinterpret_cast<const char*>(path);
}

// The name is a Pascal string: name[0] holds the length and the characters follow, so "icon.icns"
// is stored as 9 and then nine bytes. The length is passed on because no ending 0 is relied on.
std::string NameOf(const FSSpec& spec) {
  return std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
}

class FileRefs : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = scratch_.path().string();
    file_ = folder_ + "/icon.icns";
    // The unnamed stream is closed at the end of this statement, so the data is on file before the
    // test body starts.
    std::ofstream(file_) << "data";
  }
  testsupport::ScratchFolder scratch_;
  std::string folder_, file_;
};

TEST_F(FileRefs, PathsRoundTripAndTheSamePathGivesTheSameRef) {
  FSRef a, b;
  // Starts as true so that the false expected below proves the call wrote it.
  Boolean isDirectory = true;
  ASSERT_EQ(FSPathMakeRef(Bytes(file_), &a, &isDirectory), noErr);
  EXPECT_FALSE(isDirectory);
  EXPECT_EQ(PathOf(a), file_);
  ASSERT_EQ(FSPathMakeRef(Bytes(folder_ + "/./icon.icns"), &b, nullptr), noErr);
  // Both refs start uninitialised, so equal memory means that the call fills every byte and that
  // "/./" is resolved before the ref is made.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(FSCompareFSRefs(&a, &b), noErr);

  ASSERT_EQ(FSPathMakeRef(Bytes(folder_), &b, &isDirectory), noErr);
  EXPECT_TRUE(isDirectory);
  EXPECT_EQ(FSCompareFSRefs(&a, &b), errFSRefsDifferent);
}

TEST_F(FileRefs, MissingFilesMadeUpRefsAndShortBuffersAreErrors) {
  FSRef ref;
  EXPECT_EQ(FSPathMakeRef(Bytes(folder_ + "/missing"), &ref, nullptr), fnfErr);
  EXPECT_EQ(FSPathMakeRef(nullptr, &ref, nullptr), paramErr);

  FSRef madeUp;
  std::memset(&madeUp, 0x5A, sizeof madeUp);
  UInt8 path[1024];
  EXPECT_EQ(FSRefMakePath(&madeUp, path, sizeof path), paramErr);

  ASSERT_EQ(FSPathMakeRef(Bytes(file_), &ref, nullptr), noErr);
  // The size counts the ending 0: a path of 20 bytes is refused with room for 20 and fits with 21.
  EXPECT_EQ(FSRefMakePath(&ref, path, UInt32(file_.size())), paramErr) << "no room for the 0";
  EXPECT_EQ(FSRefMakePath(&ref, path, UInt32(file_.size() + 1)), noErr);

  fs::remove(file_);
  // The ref was made while the file existed, so existence is checked again when the path is asked
  // for.
  EXPECT_EQ(FSRefMakePath(&ref, path, sizeof path), fnfErr) << "the file went away";
}

TEST_F(FileRefs, SpecsNameFilesThatMayNotExistYet) {
  FSSpec spec;
  ASSERT_EQ(platform::FSSpecFromPath(file_.c_str(), &spec), noErr);
  EXPECT_EQ(spec.vRefNum, kPlatformVolumeRefNum);
  EXPECT_EQ(NameOf(spec), "icon.icns");
  FSRef ref;
  ASSERT_EQ(FSpMakeFSRef(&spec, &ref), noErr);
  EXPECT_EQ(PathOf(ref), file_);

  FSSpec fresh;
  // fnfErr still fills the spec: the folder exists and just the leaf is missing, so it can be
  // turned back into a path. An FSRef cannot be made from it until the file exists.
  EXPECT_EQ(platform::FSSpecFromPath((folder_ + "/new.icns").c_str(), &fresh), fnfErr);
  EXPECT_EQ(fresh.parID, spec.parID);
  std::string path;
  ASSERT_TRUE(platform::PathFromFSSpec(&fresh, path));
  EXPECT_EQ(path, folder_ + "/new.icns");
  EXPECT_EQ(FSpMakeFSRef(&fresh, &ref), fnfErr);

  // A bare name that does not exist yet names a file of the current folder.
  char* before = getcwd(nullptr, 0);
  ASSERT_NE(before, nullptr);
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  FSSpec bare;
  // The status is kept and checked after the way back, since a failed ASSERT here would leave the
  // process in the scratch folder for later tests.
  const OSErr bareStatus = platform::FSSpecFromPath("new.icns", &bare);
  EXPECT_EQ(chdir(before), 0);
  free(before);
  EXPECT_EQ(bareStatus, fnfErr);
  // Comparing whole structs also covers the bytes after the name, so they must not depend on how
  // the path was written.
  EXPECT_EQ(std::memcmp(&bare, &fresh, sizeof bare), 0);

  // The same FSSpec through its folder id.
  FSSpec again;
  EXPECT_EQ(FSMakeFSSpec(spec.vRefNum, spec.parID, fresh.name, &again), fnfErr);
  EXPECT_EQ(std::memcmp(&again, &fresh, sizeof again), 0);
  EXPECT_EQ(FSMakeFSSpec(spec.vRefNum, spec.parID, spec.name, &again), noErr);
}

TEST_F(FileRefs, SpecsRefuseLongNamesAndMissingFolders) {
  FSSpec spec;
  // The name field has one length byte and room for 63 characters, so 63 is the longest name and
  // 64 the first refused.
  const std::string name63(63, 'n'), name64(64, 'n');
  EXPECT_EQ(platform::FSSpecFromPath((folder_ + "/" + name63).c_str(), &spec), fnfErr);
  EXPECT_EQ(NameOf(spec), name63);
  EXPECT_EQ(platform::FSSpecFromPath((folder_ + "/" + name64).c_str(), &spec), bdNamErr);
  EXPECT_EQ(platform::FSSpecFromPath((folder_ + "/no/file").c_str(), &spec), dirNFErr);
  EXPECT_EQ(FSMakeFSSpec(kPlatformVolumeRefNum, 999999, nullptr, &spec), dirNFErr);
  // A Pascal string of length 3, "a/b": a slash would reach into another folder, while a spec
  // names one leaf.
  const unsigned char slash[] = {3, 'a', '/', 'b'};
  EXPECT_EQ(FSMakeFSSpec(kPlatformVolumeRefNum, spec.parID, slash, &spec), bdNamErr);
  FSSpec bad{};
  bad.vRefNum = kPlatformVolumeRefNum;
  bad.parID = 999999;
  bad.name[0] = 1, bad.name[1] = 'x';
  FSRef ref;
  EXPECT_EQ(FSpMakeFSRef(&bad, &ref), dirNFErr);

  FSSpec overlong;
  ASSERT_EQ(platform::FSSpecFromPath(file_.c_str(), &overlong), noErr);
  // The length byte comes from the caller; taking it at its word would read past the end of the
  // field. The spec is refused with the same status as an unknown folder.
  overlong.name[0] = 64;  // one more byte than the name field holds
  std::memset(overlong.name + 1, 'n', 63);
  EXPECT_EQ(FSpMakeFSRef(&overlong, &ref), dirNFErr);
}

TEST_F(FileRefs, CatalogInfoGivesNameSpecAndParent) {
  const std::string leaf = "caf\xC3\xA9.icns";  // one non-ASCII character
  std::ofstream(folder_ + "/" + leaf) << "x";
  FSRef ref, parent, folderRef;
  ASSERT_EQ(FSPathMakeRef(Bytes(folder_ + "/" + leaf), &ref, nullptr), noErr);
  HFSUniStr255 name{};
  FSSpec spec;
  ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, &name, &spec, &parent), noErr);
  // The leaf is 10 bytes in UTF-8 but 9 UTF-16 units, as C3 A9 becomes the single unit 00E9 at
  // index 3. The FSSpec name keeps the UTF-8 bytes.
  ASSERT_EQ(name.length, 9);
  EXPECT_EQ(name.unicode[3], 0x00E9);
  EXPECT_EQ(NameOf(spec), leaf);
  ASSERT_EQ(FSPathMakeRef(Bytes(folder_), &folderRef, nullptr), noErr);
  EXPECT_EQ(FSCompareFSRefs(&parent, &folderRef), noErr);

  // And back: the parent and the UTF-16 name give the same file.
  FSRef child;
  ASSERT_EQ(FSMakeFSRefUnicode(&parent, name.length, name.unicode, 0, &child), noErr);
  EXPECT_EQ(FSCompareFSRefs(&child, &ref), noErr);
  // A low surrogate without its high half is not valid UTF-16, so no file name can be made from
  // it.
  const UniChar lone = 0xDC00;
  EXPECT_EQ(FSMakeFSRefUnicode(&parent, 1, &lone, 0, &child), bdNamErr);

  EXPECT_EQ(FSGetCatalogInfo(&ref, 1, nullptr, nullptr, nullptr, nullptr), paramErr)
      << "catalogue fields are not kept";
}

}  // namespace
