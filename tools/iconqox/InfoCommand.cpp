// iconqox info: the elements of icon files in file order, walked from the bytes, and which
// member Icon(w) serves for the standard widths, found through the plug-in: the picture
// IconImage(w) gives is matched against each accessor of its size.
#include <cstdio>

#include "Batch.h"
#include "CommandArguments.h"
#include "Commands.h"
#include "ElementWalk.h"
#include "ScriptSession.h"
#include "SessionCommand.h"
#include "host/pictures/Picture.h"

namespace iconqox {
namespace {

// FindServed makes one entry per width in this order, so both reports list the widths ascending.
const int32_t kServedWidths[] = {16, 32, 48, 128, 256, 512, 1024};

// size has three readings: above 0 it is the side of the serving member, 0 means Icon(w) gave nil,
// and -1 means an icon came although the image and mask searches did not end at one common size.
// image and mask are filled only in the first case, so test size before using them.
struct Served {
  int32_t width = 0;
  int32_t size = 0;        // of the member that served; 0 for none
  std::string image, mask; // the methods whose pictures IconImage(w) and IconMask(w) equal
};

// The accessors stop at 128 pixels, so a larger size gives null and MatchMember has only
// GetIconImage to try.
const char* SizeWord(int32_t size) {
  switch (size) {
    case 16: return "Small";
    case 32: return "Large";
    case 48: return "Huge";
    case 128: return "Thumbnail";
    default: return nullptr;
  }
}

// Compares red, green and blue and leaves alpha out. A value that holds no picture equals nothing,
// not even another such value, so a nil result from an accessor can't count as a match.
bool SamePixels(const host::Value& a, const host::Value& b) {
  const host::Picture* x = a.as<host::Picture>();
  const host::Picture* y = b.as<host::Picture>();
  if (x == nullptr || y == nullptr || x->width() != y->width() || x->height() != y->height()) {
    return false;
  }
  // The two row buffers are reused for each row; both can have x's width because unequal widths
  // have returned already.
  std::vector<host::Rgba> rowX(size_t(x->width())), rowY(size_t(x->width()));
  for (int32_t row = 0; row < x->height(); ++row) {
    x->ReadRow(0, row, x->width(), rowX.data());
    y->ReadRow(0, row, y->width(), rowY.data());
    for (size_t i = 0; i < rowX.size(); ++i) {
      if (rowX[i].r != rowY[i].r || rowX[i].g != rowY[i].g || rowX[i].b != rowY[i].b) return false;
    }
  }
  return true;
}

// The first method of the size, deepest first, whose picture equals the one served.
std::string MatchMember(ScriptSession& session, const host::Value& family, int32_t size,
                        const host::Value& served, bool mask) {
  host::Value pic, maskPic;
  // GetIconImage answers with a boolean and hands its pictures back through the two Ref arguments.
  // It is tried before the accessors, so when an alpha member and, say, Large32BitData hold equal
  // pixels, the alpha member is the one named.
  host::CallResult alpha = session.host().Call(
      family, "GetIconImage", {host::Int(size), host::Ref(pic), host::Ref(maskPic)});
  if (alpha.ok && alpha.value.boolean() && SamePixels(mask ? maskPic : pic, served)) {
    return "GetIconImage(" + std::to_string(size) + ")";
  }
  // Sizes 256 and up end here: no accessor is left to compare, and "?" goes into the report as the
  // method's name.
  const char* word = SizeWord(size);
  if (word == nullptr) return "?";
  // The order decides ties: if Large32BitData and Large8BitData both equal the served picture, the
  // loop returns Large32BitData. Masks likewise try 8 bits before 1.
  static const char* const kImages[] = {"32BitData", "8BitData", "4BitData", "1BitData"};
  static const char* const kMasks[] = {"8BitMask", "1BitMask"};
  const char* const* names = mask ? kMasks : kImages;
  const size_t count = mask ? 2 : 4;
  for (size_t i = 0; i < count; ++i) {
    const std::string accessor = std::string(word) + names[i];
    host::CallResult got = session.host().Call(family, accessor);
    // A call that fails or gives nil counts as no match and the search goes on; it doesn't end the
    // report.
    if (got.ok && !got.value.isNil() && SamePixels(got.value, served)) return accessor;
  }
  return "?";
}

// Gives 0 for a value without a picture, which FindServed reads as nothing found. Only the width
// is looked at, so pictures are taken to be square.
int32_t SideOf(const host::Value& picture) {
  const host::Picture* held = picture.as<host::Picture>();
  return held == nullptr ? 0 : held->width();
}

bool FindServed(ScriptSession& session, const host::Value& family, std::vector<Served>* out,
                std::string* error) {
  // Each width asks for the icon, the image and the mask separately. If one of the three calls
  // fails the whole search ends, and entries already appended stay in out, so a caller must drop
  // the list on false.
  for (int32_t width : kServedWidths) {
    Served served;
    served.width = width;
    host::CallResult icon = session.host().Call(family, "Icon", {host::Int(width)});
    host::CallResult image = session.host().Call(family, "IconImage", {host::Int(width)});
    host::CallResult mask = session.host().Call(family, "IconMask", {host::Int(width)});
    if (!icon.ok || !image.ok || !mask.ok) {
      *error = "Icon(" + std::to_string(width) + ") failed: " +
               (!icon.ok ? icon.error : !image.ok ? image.error : mask.error);
      return false;
    }
    // Image and mask are chosen by one search; when both come from one size, so does Icon.
    const int32_t imageSize = SideOf(image.value), maskSize = SideOf(mask.value);
    // The size comes from the pictures, not from the width asked for: if Icon(256) is answered
    // with a 128-pixel image and a 128-pixel mask, size becomes 128 and MatchMember goes on to the
    // Thumbnail accessors.
    if (!icon.value.isNil() && imageSize != 0 && imageSize == maskSize) {
      served.size = imageSize;
      served.image = MatchMember(session, family, imageSize, image.value, false);
      served.mask = MatchMember(session, family, imageSize, mask.value, true);
    } else if (!icon.value.isNil()) {
      served.size = -1;  // from a pair the separate searches do not show
    }
    // Appended for nil icons too, so a successful search always yields one entry per width.
    out->push_back(served);
  }
  return true;
}

std::string JsonText(const std::string& text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += char(c);
    } else if (c < 0x20 || c >= 0x7F) {
      // Six characters and the closing null need 7 of these 8 bytes.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      quoted += escape;
    } else {
      quoted += char(c);
    }
  }
  return quoted + "\"";
}

void WriteText(const std::string& file, size_t size, const std::vector<Element>& elements,
               const std::vector<Served>& served, TextOut& out) {
  out << file << ": icon family, " << size << " bytes, " << elements.size() << " elements\n";
  for (const Element& e : elements) {
    TextOut pixels;
    if (e.kind.width != 0) pixels << e.kind.width << "x" << e.kind.height << " " << e.kind.depth << "-bit";
    out << "  " << Padded{"'" + TypeText(e.type) + "'", 10} << Padded{e.kind.what, 42}
        << Padded{pixels.str(), 17} << Padded{e.coding, 11}
        << RightAligned{std::to_string(e.bytes), 9} << " bytes  "
        << (e.kind.readBy != nullptr ? std::string("read by ") + e.kind.readBy
                                     : std::string("read by no script method"))
        << "\n";
  }
  for (const Served& s : served) {
    out << "  Icon(" << s.width << "): ";
    if (s.size == 0) {
      out << "nil, no member with a mask\n";
    } else if (s.size < 0) {
      out << "from an image and mask whose own searches end at different sizes\n";
    } else {
      out << s.size << "x" << s.size << " from " << s.image << ", mask " << s.mask << "\n";
    }
  }
}

void WriteJson(const std::string& file, size_t size, const std::vector<Element>& elements,
               const std::vector<Served>& served, TextOut& out) {
  out << "{\"file\":" << JsonText(file) << ",\"bytes\":" << size << ",\"elements\":[";
  for (size_t i = 0; i < elements.size(); ++i) {
    const Element& e = elements[i];
    out << (i ? "," : "") << "{\"type\":" << JsonText(e.type) << ",\"offset\":" << e.offset
        << ",\"bytes\":" << e.bytes << ",\"what\":" << JsonText(e.kind.what)
        << ",\"width\":" << e.kind.width << ",\"height\":" << e.kind.height
        << ",\"depth\":" << e.kind.depth << ",\"coding\":" << JsonText(e.coding)
        << ",\"readBy\":" << (e.kind.readBy ? JsonText(e.kind.readBy) : "null") << "}";
  }
  out << "],\"icon\":[";
  for (size_t i = 0; i < served.size(); ++i) {
    const Served& s = served[i];
    out << (i ? "," : "") << "{\"width\":" << s.width << ",\"size\":" << (s.size > 0 ? s.size : 0)
        << ",\"image\":" << (s.size > 0 ? JsonText(s.image) : "null")
        << ",\"mask\":" << (s.size > 0 ? JsonText(s.mask) : "null") << "}";
  }
  out << "]}";
}

// One file's report, or false with the reason.
bool InfoOf(ScriptSession& session, const std::string& file, bool json, std::string* report,
            std::string* error) {
  std::string bytes;
  std::vector<Element> elements;
  if (!ReadWholeFile(file, &bytes, error)) return false;
  if (!WalkElements(bytes, &elements, error)) {
    *error = file + " is " + *error;
    return false;
  }
  host::Value family;
  std::vector<Served> served;
  if (!session.OpenFamilyFile(file, &family, error) ||
      !FindServed(session, family, &served, error)) {
    return false;
  }
  TextOut text;
  if (json) {
    WriteJson(file, bytes.size(), elements, served, text);
  } else {
    WriteText(file, bytes.size(), elements, served, text);
  }
  *report = text.str();
  return true;
}

int RunInfo(ScriptSession& session, const std::vector<std::string>& files, bool json,
            TextOut& out, TextOut& err) {
  int status = 0;
  Progress progress("info", files.size());
  bool first = true;
  if (json) out << "[";
  for (size_t i = 0; i < files.size(); ++i) {
    progress.Show(i, files[i]);
    std::string report, error;
    if (!InfoOf(session, files[i], json, &report, &error)) {
      progress.Clear();
      err << "iconqox info: " << error << "\n";
      status = 1;
      continue;
    }
    progress.Clear();
    out << (json && !first ? "," : "") << report;
    first = false;
  }
  if (json) out << "]\n";
  return status;
}

}  // namespace

int Info(const std::vector<std::string>& args, TextOut& out, TextOut& err) {
  HostOptions options;
  CommandArguments parsed;
  if (!ParseCommandLine("info", args, {{"--json", false}}, &options, &parsed, err)) return 2;
  if (parsed.positional.empty()) {
    err << "iconqox info: which icon files? (iconqox info FILE.icns...)\n";
    return 2;
  }
  return RunInSession("info", options, err, [&](ScriptSession& session) {
    return RunInfo(session, parsed.positional, parsed.Has("--json"), out, err);
  });
}

}  // namespace iconqox
