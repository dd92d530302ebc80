// iconqox sheet: one PNG a person can look at, holding every member of an icon file: each
// picture at its own size on a checkerboard with its mask applied, the mask beside it, and a
// label in the tool's own bitmap font. Members come through their accessors and GetIconImage;
// members no script method reads come from Icon Services and say so.
#include <algorithm>

#include "BitmapFont.h"
#include "Batch.h"
#include "CommandArguments.h"
#include "Commands.h"
#include "ElementWalk.h"
#include "IconFamilyMethods.h"
#include "IconServices.h"
#include "MemoryManager.h"
#include "ScriptSession.h"
#include "SessionCommand.h"
#include "host/pictures/Picture.h"
#include "host/pictures/PicturePng.h"

namespace iconqox {
namespace {

constexpr int32_t kPad = 8;
constexpr int32_t kScale = 2;  // label pixels per font pixel
constexpr int32_t kChecker = 8;
// Limit for both sides of the sheet; DrawSheet checks it before narrowing its 64-bit sizes to
// int32_t.
constexpr int32_t kMaxSheetSide = 32767;
const host::Rgba kBackground{240, 240, 240, 255};
const host::Rgba kInk{20, 20, 20, 255};

// One row of the sheet. pixels holds width * height values, row after row; mask is either empty or
// has the same count and layout, because DrawSheet uses one index for both.
struct Tile {
  std::string label;
  int32_t width = 0, height = 0;
  std::vector<host::Rgba> pixels;  // straight alpha
  std::vector<uint8_t> mask;       // grey, black opaque; empty when none is shown
};

// Packs the rows without gaps, so pixel (x, y) is at y * width + x, the layout Tile relies on.
std::vector<host::Rgba> PicturePixels(const host::Picture& picture) {
  std::vector<host::Rgba> pixels(size_t(picture.width()) * size_t(picture.height()));
  for (int32_t y = 0; y < picture.height(); ++y) {
    picture.ReadRow(0, y, picture.width(), &pixels[size_t(y) * size_t(picture.width())]);
  }
  return pixels;
}

// The picture with the grey mask as its alpha (when it fits), and the mask beside it.
Tile MaskedTile(const std::string& label, const host::Value& image, const host::Value* mask) {
  // image must hold a picture, as the pointer is used at once; callers skip nil results first.
  // mask may be null or nil, and then the picture is shown without one.
  const host::Picture& picture = *image.as<host::Picture>();
  Tile tile{label, picture.width(), picture.height(), PicturePixels(picture), {}};
  const host::Picture* grey = mask != nullptr ? mask->as<host::Picture>() : nullptr;
  // A mask of another size is ignored, since its levels would not line up with the pixels by
  // index.
  if (grey != nullptr && grey->width() == tile.width && grey->height() == tile.height) {
    const std::vector<host::Rgba> levels = PicturePixels(*grey);
    for (size_t i = 0; i < levels.size(); ++i) {
      // The level is kept as it is for the mask column and inverted for alpha: 0 becomes 255, and
      // 255 becomes 0.
      tile.mask.push_back(levels[i].r);
      tile.pixels[i].a = uint8_t(255 - levels[i].r);
    }
  }
  return tile;
}

// First halves of accessor names, paired by index with the sides below, which only go into labels:
// "Huge" gives Huge8BitMask and "48x48".
const char* const kSizeWords[] = {"Thumbnail", "Huge", "Large", "Small"};
const int32_t kSizeOfWord[] = {128, 48, 32, 16};

// Takes one size at a time and fetches its masks first, so that every colour depth of that size
// can be drawn with the same mask.
void AccessorTiles(ScriptSession& session, const host::Value& family, std::vector<Tile>* tiles) {
  for (size_t s = 0; s < 4; ++s) {
    const std::string word = kSizeWords[s];
    const std::string side = std::to_string(kSizeOfWord[s]);
    host::Value masks[2];
    const char* maskNames[2] = {"8BitMask", "1BitMask"};
    for (int m = 0; m < 2; ++m) {
      host::CallResult got = session.host().Call(family, word + maskNames[m]);
      // A failed call leaves the value nil, so an error and an absent mask are treated alike.
      if (got.ok) masks[m] = got.value;
    }
    // The 8-bit mask is preferred because it can hold partial transparency; the 1-bit one steps in
    // when it is missing, and -1 means neither is there.
    const int used = !masks[0].isNil() ? 0 : !masks[1].isNil() ? 1 : -1;
    for (const char* depth : {"32", "8", "4", "1"}) {
      const std::string name = word + depth + "BitData";
      // The name is put together from parts, so it is checked before it is called.
      if (!IsAccessorName(name)) continue;
      host::CallResult got = session.host().Call(family, name);
      if (!got.ok || got.value.isNil()) continue;
      tiles->push_back(MaskedTile(name + " " + side + "x" + side + " " + depth + "-bit" +
                                      (used >= 0 ? ", mask " + word + maskNames[used] : ""),
                                  got.value, used >= 0 ? &masks[used] : nullptr));
    }
    for (int m = 0; m < 2; ++m) {
      // A mask gets a tile of its own unless the last tile already shows it. That tile must have
      // had a mask applied and must name this one in its label. A mask that did not fit its
      // picture leaves tile.mask empty and so still gets a tile, as does a mask whose size has no
      // colour picture: the last tile then belongs to another size, and its label does not match.
      // With both masks present, the 1-bit one is drawn separately.
      if (masks[m].isNil() || (m == used && !tiles->empty() && !tiles->back().mask.empty() &&
                               tiles->back().label.find(word + maskNames[m]) != std::string::npos)) {
        continue;
      }
      // Passing no mask puts the mask in the picture column as an ordinary opaque grey picture.
      tiles->push_back(MaskedTile(word + maskNames[m] + " " + side + "x" + side + " " +
                                      (m == 0 ? "8" : "1") + "-bit",
                                  masks[m], nullptr));
    }
  }
}

void AlphaTiles(ScriptSession& session, const host::Value& family, std::vector<Tile>* tiles) {
  for (int32_t size : kAlphaSizes) {
    // Declared inside the loop so that each size starts with nil; a picture from the size before
    // cannot pass for this one's.
    host::Value pic, mask;
    host::CallResult got = session.host().Call(
        family, "GetIconImage", {host::Int(size), host::Ref(pic), host::Ref(mask)});
    // A size counts only when the method answers true and has set both pictures.
    if (!got.ok || !got.value.boolean() || pic.isNil() || mask.isNil()) continue;
    const std::string side = std::to_string(size);
    tiles->push_back(MaskedTile("GetIconImage(" + side + ") " + side + "x" + side +
                                    " 32-bit with alpha", pic, &mask));
  }
}

// 32-bit members no script method reads, as Icon Services answers them (alpha, red, green,
// blue a pixel). Others are listed on out only.
void UnreadTiles(const std::string& bytes, const std::vector<Element>& elements,
                 std::vector<Tile>* tiles, TextOut& out) {
  Handle family = nullptr;
  if (PtrToHand(bytes.data(), &family, Size(bytes.size())) != noErr) return;
  for (const Element& e : elements) {
    if (e.kind.readBy != nullptr || e.kind.width == 0) continue;
    const std::string type = "'" + TypeText(e.type) + "'";
    Handle data = NewHandle(0);
    const OSType code = TypeCode(e.type);
    const size_t want = size_t(e.kind.width) * size_t(e.kind.height) * 4;
    if (data != nullptr && e.kind.depth == 32 &&
        GetIconFamilyData(reinterpret_cast<IconFamilyHandle>(family), code, data) == noErr &&
        size_t(GetHandleSize(data)) == want) {
      const auto* p = reinterpret_cast<const unsigned char*>(*data);
      Tile tile{type + " " + std::to_string(e.kind.width) + "x" + std::to_string(e.kind.height) +
                    " 32-bit, Icon Services (no script method)",
                e.kind.width, e.kind.height, {}, {}};
      for (size_t i = 0; i < want; i += 4) {
        tile.pixels.push_back(host::Rgba{p[i + 1], p[i + 2], p[i + 3], p[i]});
        tile.mask.push_back(uint8_t(255 - p[i]));
      }
      tiles->push_back(tile);
    } else {
      out << "  " << type << " not drawn: no script method reads it and it is no 32-bit picture\n";
    }
    if (data != nullptr) DisposeHandle(data);
  }
  DisposeHandle(family);
}

// Does no clipping: the sheet must have room for the whole text at x0, y0, which DrawSheet ensures
// by measuring labels with TextWidth at the same scale.
void DrawText(std::vector<host::Rgba>& sheet, int32_t sheetWidth, int32_t x0, int32_t y0,
              const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    for (int32_t gy = 0; gy < kGlyphHeight * kScale; ++gy) {
      for (int32_t gx = 0; gx < kGlyphWidth * kScale; ++gx) {
        // Dividing by kScale turns each font pixel into a 2 x 2 block: gx 4 and 5 both read font
        // column 2.
        if (GlyphInk(text[i], gx / kScale, gy / kScale)) {
          sheet[size_t(y0 + gy) * size_t(sheetWidth) + size_t(x0 + int32_t(i) * kGlyphAdvance * kScale + gx)] = kInk;
        }
      }
    }
  }
}

// Puts each tile on its own row, with the picture, its mask and the label in three columns. A
// first pass measures and a second paints; both must use the same row height, or the later rows
// would miss the space set aside for them.
bool DrawSheet(const std::vector<Tile>& tiles, const std::string& path, std::string* error) {
  int32_t widest = 0, longest = 0;
  // Summed in 64 bits, so that many tall tiles reach the limit check below without overflowing.
  int64_t height = kPad;
  for (const Tile& t : tiles) {
    widest = std::max(widest, t.width);
    longest = std::max(longest, TextWidth(t.label, kScale));
    height += std::max(t.height, kGlyphHeight * kScale) + kPad;
  }
  // With a widest tile of 128, masks start at 8 + 128 + 8 = 144 and labels at 144 + 128 + 8 = 280.
  // The mask column is kept even when no tile has a mask.
  const int32_t maskX = kPad + widest + kPad, labelX = maskX + widest + kPad;
  const int64_t width = int64_t(labelX) + longest + kPad;
  if (width > kMaxSheetSide || height > kMaxSheetSide) {
    *error = "the sheet would be " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels, more than a picture holds";
    return false;
  }
  std::vector<host::Rgba> sheet(size_t(width) * size_t(height), kBackground);
  int32_t y = kPad;
  for (const Tile& t : tiles) {
    for (int32_t ty = 0; ty < t.height; ++ty) {
      for (int32_t tx = 0; tx < t.width; ++tx) {
        const host::Rgba p = t.pixels[size_t(ty) * size_t(t.width) + size_t(tx)];
        const int light = ((tx / kChecker + ty / kChecker) % 2 == 0) ? 255 : 200;
        // Straight alpha over the checkerboard, with 127 added to round to the nearest: c 100 with
        // alpha 128 on light 200 is (12800 + 25400 + 127) / 255 = 150. The sheet itself stays
        // opaque.
        auto over = [&](uint8_t c) { return uint8_t((c * p.a + light * (255 - p.a) + 127) / 255); };
        sheet[size_t(y + ty) * size_t(width) + size_t(kPad + tx)] = host::Rgba{over(p.r), over(p.g), over(p.b), 255};
        if (!t.mask.empty()) {
          const uint8_t level = t.mask[size_t(ty) * size_t(t.width) + size_t(tx)];
          sheet[size_t(y + ty) * size_t(width) + size_t(maskX + tx)] = host::Rgba{level, level, level, 255};
        }
      }
    }
    DrawText(sheet, int32_t(width), labelX, y, t.label);
    y += std::max(t.height, kGlyphHeight * kScale) + kPad;
  }
  host::Picture* picture = host::Picture::Create(int32_t(width), int32_t(height), false);
  if (picture == nullptr) {
    *error = "no memory for a sheet of " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  picture->TakeFromPlugin();
  for (int32_t row = 0; row < int32_t(height); ++row) {
    picture->WriteRow(0, row, int32_t(width), &sheet[size_t(row) * size_t(width)]);
  }
  // The result is kept so that the picture is released whether or not the save worked.
  const bool saved = host::SavePicturePng(*picture, path, error);
  picture->HostRelease();
  return saved;
}

int RunSheet(ScriptSession& session, const std::string& file, const std::string& path,
             TextOut& out, TextOut& err) {
  std::string bytes, error;
  std::vector<Element> elements;
  if (!ReadWholeFile(file, &bytes, &error)) {
    err << "iconqox sheet: " << error << "\n";
    return 1;
  }
  if (!WalkElements(bytes, &elements, &error)) {
    err << "iconqox sheet: " << file << " is " << error << "\n";
    return 1;
  }
  std::vector<Tile> tiles;
  TextOut notes;
  {
    host::Value family;
    if (!session.OpenFamilyFile(file, &family, &error)) {
      err << "iconqox sheet: " << error << "\n";
      return 1;
    }
    AccessorTiles(session, family, &tiles);
    AlphaTiles(session, family, &tiles);
  }
  UnreadTiles(bytes, elements, &tiles, notes);
  if (tiles.empty()) {
    err << "iconqox sheet: " << file << " holds no member to draw\n";
    return 1;
  }
  if (!DrawSheet(tiles, path, &error)) {
    err << "iconqox sheet: " << error << "\n";
    return 1;
  }
  out << "wrote " << path << ": " << tiles.size() << (tiles.size() == 1 ? " picture" : " pictures")
      << " of " << file << "\n" << notes.str();
  return 0;
}

// Many files: DIR/<name>-sheet.png each, going on past a bad one.
int RunSheets(ScriptSession& session, const std::vector<std::string>& files,
              const std::string& folder, TextOut& out, TextOut& err) {
  std::string error;
  if (!MakeFolder(folder, &error)) {
    err << "iconqox sheet: " << error << "\n";
    return 1;
  }
  int status = 0;
  Progress progress("sheet", files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    progress.Show(i, files[i]);
    TextOut report, problem;
    const std::string& file = files[i];
    const int one =
        RunSheet(session, file, folder + "/" + FileStem(file) + "-sheet.png", report, problem);
    progress.Clear();
    out << report.str();
    err << problem.str();
    if (one != 0) status = 1;
  }
  return status;
}

}  // namespace

int Sheet(const std::vector<std::string>& args, TextOut& out, TextOut& err) {
  HostOptions options;
  CommandArguments parsed;
  if (!ParseCommandLine("sheet", args, {{"--out", true}}, &options, &parsed, err)) return 2;
  const std::string* folder = parsed.Last("--out");
  if (folder == nullptr && parsed.positional.size() != 2) {
    err << "iconqox sheet: wants an icon file and the PNG to write (iconqox sheet FILE.icns "
           "OUT.png), or icon files and --out DIR\n";
    return 2;
  }
  if (folder != nullptr && (parsed.positional.empty() || folder->empty())) {
    err << "iconqox sheet: wants icon files and a folder (iconqox sheet FILE.icns... --out DIR)\n";
    return 2;
  }
  return RunInSession("sheet", options, err, [&](ScriptSession& session) {
    return folder == nullptr
               ? RunSheet(session, parsed.positional[0], parsed.positional[1], out, err)
               : RunSheets(session, parsed.positional, *folder, out, err);
  });
}

}  // namespace iconqox
