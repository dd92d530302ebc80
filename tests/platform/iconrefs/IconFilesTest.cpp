// Icon files: written whole or not at all, read back as they were written, and refused when they
// hold no sound family.
#include "tests/platform/iconrefs/IconRefTesting.h"
#include "tests/support/QuickDrawScratchFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

using namespace icnstest;

// Writes icon families to files in a scratch folder, reads them back and checks both the bytes and
// what is left in the folder. The helpers turn plain names into paths, specs and references, so
// each test works with names alone. Damaged input is put in place with ordinary file calls rather
// than the writer under test. Directory listings are compared whole, which exposes temporary files
// left behind after success or failure.
class IconFiles : public IconRefTest {
 protected:
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  FSSpec Spec(const std::string& name) const {
    FSSpec spec;
    const OSErr status = platform::FSSpecFromPath(Path(name).c_str(), &spec);
    // A file about to be written does not exist yet, so fnfErr is expected here and the spec is
    // still usable.
    EXPECT_TRUE(status == noErr || status == fnfErr);
    return spec;
  }
  // The family read from the file, and the status.
  OSErr Read(const std::string& name, Bytes* bytes) const {
    FSRef ref;
    const std::string path = Path(name);
    // A reference cannot be made for a missing file; that is reported as fnfErr without calling
    // the reader.
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr) return fnfErr;
    Handle family = nullptr;
    const OSErr status = ReadIconFromFSRef(&ref, &family);
    // The reader hands over a new handle that belongs to this helper, so its bytes are copied out
    // before it is disposed of. Passing null for bytes checks the status alone.
    if (family != nullptr) {
      if (bytes) bytes->assign(*family, *family + GetHandleSize(family));
      DisposeHandle(family);
    }
    return status;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    DIR* dir = opendir(folder_.c_str());
    while (const dirent* e = readdir(dir)) {
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    }
    closedir(dir);
    // Directory order is not defined, so the names are sorted to make the comparison stable.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Replaces any file of that name. The stream is a temporary and closes with the statement, so
  // the bytes are on disk when this returns.
  void Put(const std::string& name, const Bytes& bytes) const {
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      std::streamsize(bytes.size()));
  }

  // Must stay declared before folder_, which is initialised from it.
  testsupport::ScratchFolder scratch_;
  const std::string folder_ = scratch_.path().string();
};

TEST_F(IconFiles, AWrittenFamilyReadsBackAsItWasAndNoTemporaryFileIsLeft) {
  const Bytes bytes = HalfOpaqueFamily();
  OwnedHandle family(bytes);
  const FSSpec spec = Spec("made.icns");
  ASSERT_EQ(WriteIconFile(family.get(), &spec), noErr);
  Bytes read;
  ASSERT_EQ(Read("made.icns", &read), noErr);
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(Names(), std::vector<std::string>{"made.icns"});
  struct stat info;
  ASSERT_EQ(stat(Path("made.icns").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  // An empty handle is an empty family; bytes after the family's length are not written.
  OwnedHandle empty, padded(Concat(bytes, {1, 2, 3}));
  ASSERT_EQ(WriteIconFile(empty.get(), &spec), noErr);
  ASSERT_EQ(Read("made.icns", &read), noErr);
  // The header alone: the four type bytes and a big-endian length of 8 that counts the header
  // itself.
  EXPECT_EQ(read, (Bytes{'i', 'c', 'n', 's', 0, 0, 0, 8}));
  ASSERT_EQ(WriteIconFile(padded.get(), &spec), noErr);
  ASSERT_EQ(Read("made.icns", &read), noErr);
  EXPECT_EQ(read, bytes);
}

TEST_F(IconFiles, AFailedWriteLeavesTheOldFileWhole) {
  const Bytes old = HalfOpaqueFamily();
  Put("kept.icns", old);
  // A mode different from the 0644 of a newly written file, so the last check can tell kept
  // permissions from default ones.
  chmod(Path("kept.icns").c_str(), 0600);
  OwnedHandle family(Family({{kIcon16PixelARGBData, TestImage(16, 2)}}));
  const FSSpec spec = Spec("kept.icns");
  // Makes the next write fail partway; the final write in this test succeeds without resetting
  // anything.
  platform::FailIconFileWriteAfter(1);
  EXPECT_EQ(WriteIconFile(family.get(), &spec), ioErr);
  Bytes read;
  ASSERT_EQ(Read("kept.icns", &read), noErr);
  EXPECT_EQ(read, old);
  // The failed attempt must also have removed its temporary file.
  EXPECT_EQ(Names(), std::vector<std::string>{"kept.icns"});
  // A folder in the way, a family that cannot be walked, a handle that is not one.
  mkdir(Path("folder.icns").c_str(), 0755);
  const FSSpec folder = Spec("folder.icns");
  EXPECT_EQ(WriteIconFile(family.get(), &folder), ioErr);
  // The header claims 40 bytes while the handle holds 10, so the family is rejected before the
  // existing file is touched.
  OwnedHandle broken(Bytes{'i', 'c', 'n', 's', 0, 0, 0, 40, 'a', 'b'});
  EXPECT_EQ(WriteIconFile(broken.get(), &spec), paramErr);
  EXPECT_EQ(WriteIconFile(reinterpret_cast<Handle>(16), &spec), paramErr);
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder.icns", "kept.icns"}));
  // The replacement keeps the old file's permissions.
  ASSERT_EQ(WriteIconFile(family.get(), &spec), noErr);
  struct stat info;
  ASSERT_EQ(stat(Path("kept.icns").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(IconFiles, FilesThatHoldNoSoundFamilyAreRefused) {
  const Bytes good = HalfOpaqueFamily();
  Bytes claimsMore = good;
  // Bytes 4 to 7 hold the family's length, high byte first, so raising the last one claims one
  // byte more than the file has.
  claimsMore[7] = uint8_t(claimsMore[7] + 1);
  Bytes badElement = good;
  // The first element follows the 8-byte header: its type is in bytes 8 to 11 and its length in 12
  // to 15. Setting the top byte makes that length at least 0x7F000000.
  badElement[12] = 0x7F;  // the first element's length runs past the end
  struct Case {
    const char* what;
    Bytes bytes;
    OSErr status;
  };
  const Case cases[] = {
      {"a zero-length file", {}, paramErr},
      {"a text file", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}, paramErr},
      {"a header that claims more than the file holds", claimsMore, paramErr},
      {"an element that runs past the family", badElement, paramErr},
      {"the header alone, cut short", {'i', 'c', 'n', 's', 0, 0}, paramErr},
      {"an empty family", {'i', 'c', 'n', 's', 0, 0, 0, 8}, noErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("input", c.bytes);
    EXPECT_EQ(Read("input", nullptr), c.status);
  }
  mkdir(Path("folder").c_str(), 0755);
  // A folder does have a reference, so this ioErr comes from the reader itself and not from the
  // helper's fnfErr.
  EXPECT_EQ(Read("folder", nullptr), ioErr);
  // A reference to a file removed since: missing.
  Put("gone", good);
  FSRef ref;
  // The reference has to be made while the file still exists; removing the file afterwards leaves
  // a reference that leads nowhere. The read then fails and the handle stays null, so there is
  // nothing to dispose of.
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(Path("gone").c_str()), &ref, nullptr), noErr);
  unlink(Path("gone").c_str());
  Handle family = nullptr;
  EXPECT_EQ(ReadIconFromFSRef(&ref, &family), fnfErr);
  EXPECT_EQ(family, nullptr);
  EXPECT_EQ(ReadIconFromFSRef(nullptr, &family), paramErr);
}

}  // namespace
