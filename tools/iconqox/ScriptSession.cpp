#include "ScriptSession.h"

#include <vector>

#include "CoreFoundation.h"
#include "CoreGraphics.h"
#include "MemoryManager.h"
#include "QuickDraw.h"
#include "host/Object.h"
#include "host/String.h"
#include "host/pictures/Picture.h"
#include "host/pictures/PicturePng.h"

namespace iconqox {
namespace {

// A counter of live things and the words a report uses for it.
struct Tally {
  const char* name;
  long (*read)();
};

// Loaded bundles stay: the plug-in keeps the QuickDraw framework for the life of the process.
long UnloadedCFObjects() { return platform::LiveCFObjectCount() - platform::LiveLoadedBundleCount(); }

// startCounts_ matches this table by position, so Start and Finish must walk it in the same order.
const Tally kTallies[] = {
    {"host objects", &host::LiveObjectCount},
    {"host strings", &host::LiveStringCount},
    {"picture description locks", &host::LockedPictureCount},
    {"platform handles", &platform::LiveHandleCount},
    {"QuickDraw worlds", &platform::LiveGWorldCount},
    {"colour tables", &platform::LiveColorTableCount},
    {"Core Graphics contexts", &platform::LiveCGContextCount},
    {"Core Graphics images", &platform::LiveCGImageCount},
    {"Core Graphics colour spaces", &platform::LiveCGColorSpaceCount},
    {"Core Foundation objects", &UnloadedCFObjects},
};

}  // namespace

bool ScriptSession::Start(std::string* error) {
  host::LoadResult loaded = host_.Load(options_.pluginPath);
  if (!loaded) {
    *error = loaded.error;
    return false;
  }
  // The baseline comes after the load, so what loading itself creates is not reported as left
  // behind.
  startCounts_.clear();
  for (const Tally& tally : kTallies) startCounts_.push_back(tally.read());
  return true;
}

int ScriptSession::Finish(int status, const char* command, TextOut& err) {
  std::string problems;
  for (size_t i = 0; i < startCounts_.size(); ++i) {
    const long now = kTallies[i].read();
    if (now != startCounts_[i]) {
      problems += std::string(problems.empty() ? "" : ", ") + kTallies[i].name + " " +
                  std::to_string(startCounts_[i]) + " -> " + std::to_string(now);
    }
  }
  if (host_.LiveStringDataCount() != 0) {
    problems += std::string(problems.empty() ? "" : ", ") + "string data records " +
                std::to_string(host_.LiveStringDataCount());
  }
  for (const host::Violation& violation : host_.violations()) {
    problems += std::string(problems.empty() ? "" : ", ") + "host contract: " + violation.ToString();
  }
  if (problems.empty()) return status;
  err << "iconqox " << command << ": left behind: " << problems << "\n";
  return status == 0 ? 3 : status;
}

bool ScriptSession::NewFamily(host::Value* family, std::string* error) {
  // A call that succeeds but gives nil is a failure too; it has no error text of its own, so the
  // message ends without one.
  host::CallResult made = host_.CallGlobal("NewIconFamilyQOX");
  if (!made.ok || made.value.isNil()) {
    *error = "NewIconFamilyQOX gave no family" + (made.ok ? std::string() : ": " + made.error);
    return false;
  }
  *family = made.value;
  return true;
}

// -1 means that the property could not be read.
int32_t ScriptSession::LastError(const host::Value& family) {
  host::CallResult got = host_.Get(family, "LastError");
  return got.ok ? got.value.integer() : -1;
}

bool ScriptSession::SetBoolean(const host::Value& family, const std::string& property,
                               bool value, std::string* error) {
  host::CallResult set = host_.Set(family, property, host::Value::Boolean(value));
  if (!set.ok) *error = set.error;
  return set.ok;
}

bool LoadPicture(const std::string& path, host::Value* picture, std::string* error) {
  host::Picture* loaded = host::LoadPicturePng(path, host::PngAlpha::Drop, error);
  if (loaded == nullptr) return false;
  *picture = host::Value::Of(loaded);
  // Gives up this function's own hold, and only after the value has been made from the picture.
  loaded->HostRelease();
  return true;
}

bool SavePicture(const host::Value& picture, const std::string& path, std::string* error) {
  const host::Picture* held = picture.as<host::Picture>();
  if (held == nullptr) {
    *error = path + ": no picture to save";
    return false;
  }
  return host::SavePicturePng(*held, path, error);
}

std::string PictureSize(const host::Value& picture) {
  const host::Picture* held = picture.as<host::Picture>();
  if (held == nullptr) return "no picture";
  return std::to_string(held->width()) + " x " + std::to_string(held->height());
}

// Changes the picture that the value refers to. A mask picture that cannot be had also gives
// false, before any row is written.
bool MergeMask(const host::Value& picture, const host::Value& mask) {
  host::Picture* image = picture.as<host::Picture>();
  host::Picture* grey = mask.as<host::Picture>();
  if (image == nullptr || grey == nullptr || image->width() != grey->width() ||
      image->height() != grey->height()) {
    return false;
  }
  // Only a mask's red levels are read, so a grey picture without alpha serves as the mask as
  // it is, without a mask picture of the image's own filled and then copied into.
  if (image->UseAsMask(grey)) return true;
  // Past the next check, a null imageMask means just one thing: the image has an alpha channel,
  // and the loop writes there.
  host::Picture* imageMask = image->hasAlpha() ? nullptr : image->Mask(true);
  if (!image->hasAlpha() && imageMask == nullptr) return false;
  const int32_t width = image->width();
  std::vector<host::Rgba> levels(static_cast<size_t>(width)), row(static_cast<size_t>(width));
  for (int32_t y = 0; y < image->height(); ++y) {
    grey->ReadRow(0, y, width, levels.data());
    if (imageMask != nullptr) {
      for (host::Rgba& level : levels) level = host::Rgba{level.r, level.r, level.r, 255};
      imageMask->WriteRow(0, y, width, levels.data());
    } else {
      // The row is read first so that its colours survive; only alpha is replaced. A mask's black
      // is opaque while alpha's 255 is, so the level is turned round: 0 gives 255, and 200 gives
      // 55.
      image->ReadRow(0, y, width, row.data());
      for (size_t x = 0; x < row.size(); ++x) row[x].a = uint8_t(255 - levels[x].r);
      image->WriteRow(0, y, width, row.data());
    }
  }
  return true;
}

}  // namespace iconqox
