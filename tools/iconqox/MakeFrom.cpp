#include "MakeFrom.h"

#include <sys/stat.h>

#include <vector>

#include "Batch.h"
#include "IconFamilyMethods.h"
#include "host/pictures/Picture.h"
#include "host/pictures/PicturePng.h"

namespace iconqox {
namespace {

// Straight colour and alpha, one pixel each, rows top to bottom.
struct Pixels {
  int32_t side = 0;
  std::vector<host::Rgba> rgba;
};

// Every source pixel lands in exactly one target pixel; colours are averaged weighted by
// alpha so that clear pixels lend no colour to the edge.
Pixels AverageDown(const Pixels& from, int32_t side) {
  // side must not exceed from.side; otherwise some target pixels would receive no source pixel and
  // come out clear.
  const size_t n = size_t(side) * size_t(side);
  // The sums are 64-bit because one pixel can add 255 * 255 = 65025, and 32 bits would overflow
  // after 66051 such pixels.
  std::vector<uint64_t> r(n), g(n), b(n), a(n), count(n);
  for (int32_t y = 0; y < from.side; ++y) {
    // Scales by whole-number division, so blocks may differ in size: from 100 to 48, rows 0 to 2
    // go to row 0 and rows 3 and 4 to row 1. That is why count is kept for each target pixel.
    const size_t ty = size_t(int64_t(y) * side / from.side);
    for (int32_t x = 0; x < from.side; ++x) {
      const size_t t = ty * size_t(side) + size_t(int64_t(x) * side / from.side);
      const host::Rgba p = from.rgba[size_t(y) * size_t(from.side) + size_t(x)];
      r[t] += uint64_t(p.r) * p.a;
      g[t] += uint64_t(p.g) * p.a;
      b[t] += uint64_t(p.b) * p.a;
      a[t] += p.a;
      ++count[t];
    }
  }
  Pixels to{side, std::vector<host::Rgba>(n)};
  for (size_t t = 0; t < n; ++t) {
    // The alpha sum is the divisor for the colours below, so a fully clear block must be settled
    // here.
    if (a[t] == 0) {
      to.rgba[t] = host::Rgba{0, 0, 0, 0};
      continue;
    }
    // Adding half the divisor rounds to nearest. One opaque red pixel and one clear pixel give red
    // (65025 + 127) / 255 = 255 and alpha (255 + 1) / 2 = 128: the red stays full and only the
    // alpha drops.
    to.rgba[t] = host::Rgba{uint8_t((r[t] + a[t] / 2) / a[t]), uint8_t((g[t] + a[t] / 2) / a[t]),
                            uint8_t((b[t] + a[t] / 2) / a[t]),
                            uint8_t((a[t] + count[t] / 2) / count[t])};
  }
  return to;
}

// The colours as an opaque picture, or the alpha as a grey mask (black opaque).
host::Value NewPicture(const Pixels& pixels, bool mask) {
  host::Picture* picture = host::Picture::Create(pixels.side, pixels.side, false);
  // The caller sees a failed Create as a nil value and must test for it.
  if (picture == nullptr) return host::Value();
  picture->TakeFromPlugin();
  std::vector<host::Rgba> row(size_t(pixels.side));
  for (int32_t y = 0; y < pixels.side; ++y) {
    for (int32_t x = 0; x < pixels.side; ++x) {
      const host::Rgba p = pixels.rgba[size_t(y) * size_t(pixels.side) + size_t(x)];
      // An alpha of 255 becomes level 0, black, and an alpha of 64 becomes 191.
      const uint8_t level = uint8_t(255 - p.a);
      row[size_t(x)] = mask ? host::Rgba{level, level, level, 255} : host::Rgba{p.r, p.g, p.b, 255};
    }
    picture->WriteRow(0, y, pixels.side, row.data());
  }
  host::Value value = host::Value::Of(picture);
  // Released only after the value has taken hold of the picture, so it lives on in what is
  // returned.
  picture->HostRelease();
  return value;
}

// Once the picture is loaded, every way out has to release it, the two refusals included.
bool LoadSquare(const std::string& path, Pixels* out, std::string* error) {
  // A pipe named as the picture would keep the tool waiting for a writer.
  if (!IsRegularFile(path, error)) return false;
  host::Picture* picture = host::LoadPicturePng(path, host::PngAlpha::Mask, error);
  if (picture == nullptr) return false;
  const int32_t side = picture->width();
  if (side != picture->height()) {
    *error = path + " is " + std::to_string(side) + " x " + std::to_string(picture->height()) +
             "; --from wants a square picture";
    picture->HostRelease();
    return false;
  }
  // With at least 16 pixels, one or more sizes always fit, so a source that passes can't end up
  // storing nothing for being too small.
  if (side < kAlphaSizes[0]) {
    *error = path + " is " + std::to_string(side) + " pixels wide; --from wants at least " +
             std::to_string(kAlphaSizes[0]);
    picture->HostRelease();
    return false;
  }
  out->side = side;
  out->rgba.resize(size_t(side) * size_t(side));
  // The colours a row at a time, the alpha from the mask's grey (black opaque).
  const host::Picture* mask = picture->mask();
  // Starts out black, so a PNG without a mask picture gets alpha 255 - 0 = 255 everywhere.
  std::vector<host::Rgba> levels(size_t(side), host::Rgba{0, 0, 0, 255});
  for (int32_t y = 0; y < side; ++y) {
    host::Rgba* row = &out->rgba[size_t(y) * size_t(side)];
    // ReadRow fills whole pixels, alpha included, so the alpha has to be set after it.
    picture->ReadRow(0, y, side, row);
    if (mask != nullptr) mask->ReadRow(0, y, side, levels.data());
    for (int32_t x = 0; x < side; ++x) row[x].a = uint8_t(255 - levels[size_t(x)].r);
  }
  picture->HostRelease();
  return true;
}

bool Assign(ScriptSession& session, const host::Value& family, const std::string& accessor,
            const host::Value& picture, TextOut& report, std::string* error) {
  host::CallResult stored = session.host().Assign(family, accessor, picture);
  const int32_t lastError = session.LastError(family);
  if (!stored.ok || lastError != 0) {
    *error = accessor + " = " + PictureSize(picture) + " stored nothing (" +
             (stored.ok ? "LastError " + std::to_string(lastError) : stored.error) + ")";
    return false;
  }
  report << Padded{accessor, 20} << PictureSize(picture) << "\n";
  return true;
}

}  // namespace

bool StoreDerivedMembers(ScriptSession& session, const host::Value& family,
                         const std::string& png, TextOut& report, std::string* error) {
  Pixels source;
  if (!LoadSquare(png, &source, error)) return false;
  for (int32_t size : kAlphaSizes) {
    if (size > source.side) {
      report << "(no " << size << " x " << size << ": " << png << " is smaller)\n";
      continue;
    }
    // The source itself at its own size, not a copy of it.
    Pixels averaged;
    if (size != source.side) averaged = AverageDown(source, size);
    const Pixels& scaled = size == source.side ? source : averaged;
    const host::Value image = NewPicture(scaled, false), mask = NewPicture(scaled, true);
    if (image.isNil() || mask.isNil()) {
      *error = "no memory for a " + std::to_string(size) + " x " + std::to_string(size) + " picture";
      return false;
    }
    host::CallResult stored = session.host().Call(family, "SetIconImage", {image, mask});
    if (!stored.ok || !stored.value.boolean()) {
      *error = "SetIconImage at " + std::to_string(size) + " stored nothing (" +
               (stored.ok ? "LastError " + std::to_string(session.LastError(family)) : stored.error) + ")";
      return false;
    }
    report << Padded{"SetIconImage", 20} << PictureSize(image) << "\n";
    const char* word = size == 16 ? "Small" : size == 32 ? "Large" : size == 48 ? "Huge"
                       : size == 128 ? "Thumbnail" : nullptr;
    if (word == nullptr) continue;
    for (const char* depth : {"32BitData", "8BitData", "4BitData", "1BitData"}) {
      const std::string accessor = std::string(word) + depth;
      if (IsAccessorName(accessor) && !Assign(session, family, accessor, image, report, error)) {
        return false;
      }
    }
    for (const char* depth : {"8BitMask", "1BitMask"}) {
      const std::string accessor = std::string(word) + depth;
      if (IsAccessorName(accessor) && !Assign(session, family, accessor, mask, report, error)) {
        return false;
      }
    }
  }
  return true;
}

namespace {

// "no folder DIR, " or "DIR is no folder, " when the path's folder is the reason a file
// cannot be made there; "" otherwise.
std::string FolderProblem(const std::string& path) {
  // a.icns gives ".", /a.icns gives "/" and out/a.icns gives "out". The root needs its own case
  // because the text before its slash is empty.
  const size_t slash = path.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0) return "no folder " + folder + ", ";
  if (!S_ISDIR(info.st_mode)) return folder + " is no folder, ";
  return "";
}

}  // namespace

bool WriteWithWriteFile(ScriptSession& session, const host::Value& family,
                        const std::string& path, int32_t* bytesWritten, std::string* error) {
  host::CallResult written;
  {
    // The folder item lives only for the call and is gone before the result is examined.
    host::Value item = session.host().NewFolderItem(path);
    written = session.host().Call(family, "WriteFile", {item});
  }
  const int32_t lastError = session.LastError(family);
  // FolderProblem is asked only after a failure, to put a likely cause in front of the bare error.
  if (!written.ok || lastError != 0) {
    *error = "cannot write " + path + ": " + FolderProblem(path) + "WriteFile " +
             (written.ok ? "gave LastError " + std::to_string(lastError) : "failed: " + written.error);
    return false;
  }
  // The size serves the report alone: if stat fails it is given as 0 and the write still counts as
  // done.
  struct stat info;
  *bytesWritten = ::stat(path.c_str(), &info) == 0 ? int32_t(info.st_size) : 0;
  return true;
}

}  // namespace iconqox
