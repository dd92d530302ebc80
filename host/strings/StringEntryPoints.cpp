// Strings: building, references, encodings, conversion, string data and "LenB".
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CoreFoundation.h"
#include "host/EntryPoints.h"
#include "host/Host.h"
#include "host/String.h"
#include "host/dispatch/Declaration.h"
#include "host/strings/Encodings.h"

namespace host {
namespace {

// A null pointer with length 0 is allowed and leads to an empty string. After this check the
// length can be cast to size_t without a negative value turning into a huge one.
bool CheckBytes(const char* entryPoint, const void* bytes, int32_t length) {
  if (length < 0) {
    ReportViolation(entryPoint, "is given a negative length " + std::to_string(length));
    return false;
  }
  if (bytes == nullptr && length > 0) {
    ReportViolation(entryPoint, "is given no bytes for a length of " + std::to_string(length));
    return false;
  }
  return true;
}

REALstring BuildString(const void* bytes, int32_t length) {
  const char* entryPoint = "REALBuildString";
  if (!Enter(entryPoint) || !CheckBytes(entryPoint, bytes, length)) return nullptr;
  return HostString::Create(bytes, static_cast<size_t>(length), kEncodingRaw)->handle();
}

REALstring BuildStringWithEncoding(const void* bytes, int32_t length, uint32_t encoding) {
  const char* entryPoint = "REALBuildStringWithEncoding";
  if (!Enter(entryPoint) || !CheckBytes(entryPoint, bytes, length)) return nullptr;
  return HostString::Create(bytes, static_cast<size_t>(length), encoding)->handle();
}

void LockString(REALstring handle) {
  if (!Enter("REALLockString")) return;
  // Adds a plug-in reference, to be given back through UnlockString.
  if (HostString* string = FindString(handle, "REALLockString")) string->PluginRetain();
}

void UnlockString(REALstring handle) {
  if (!Enter("REALUnlockString")) return;
  if (HostString* string = FindString(handle, "REALUnlockString")) {
    // The result can be dropped, because PluginRelease reports a surplus release itself. The
    // string may be gone afterwards.
    string->PluginRelease("REALUnlockString");
  }
}

// A null, freed or unknown handle gives kEncodingMacRoman, so that answer alone does not prove
// that the handle was good.
uint32_t GetStringEncoding(REALstring handle) {
  if (!Enter("REALGetStringEncoding")) return kEncodingMacRoman;
  HostString* string = FindString(handle, "REALGetStringEncoding");
  return string ? string->encoding() : kEncodingMacRoman;
}

void SetStringEncoding(REALstring handle, uint32_t encoding) {
  if (!Enter("REALSetStringEncoding")) return;
  if (HostString* string = FindString(handle, "REALSetStringEncoding")) {
    // Passes on a new encoding number without running ConvertBytes; ConvertString is the one that
    // makes converted text.
    string->setEncoding(encoding);
  }
}

// Makes a new string and leaves the source as it is. When the source is raw, its bytes are taken
// over unchanged and labelled with the wanted encoding: raw bytes asked for as UTF-8 become a
// UTF-8 string with the same bytes, not checked for validity.
REALstring ConvertString(REALstring handle, uint32_t encoding) {
  if (!Enter("REALConvertString")) return nullptr;
  HostString* string = FindString(handle, "REALConvertString");
  std::string converted;
  if (string == nullptr || !ConvertBytes(string->bytes(), string->encoding(), encoding, &converted)) {
    return nullptr;
  }
  // The size is passed along because the converted text may contain zero bytes: "A" in UTF-16LE is
  // 41 00.
  return HostString::Create(converted.data(), converted.size(), encoding)->handle();
}

// The bytes in the wanted encoding in a new buffer followed by four zero bytes; the plug-in
// gives it back with "PluginDisposeStringData".
RBBoolean GetStringData(REALstring handle, uint32_t encoding, REALstringData* out) {
  const char* entryPoint = "PluginGetStringData";
  Host* host = Host::Current();
  if (!Enter(entryPoint) || host == nullptr) return false;
  if (out == nullptr) {
    ReportViolation(entryPoint, "is given no record to fill");
    return false;
  }
  HostString* string = FindString(handle, entryPoint);
  if (string == nullptr) return false;
  // Bytes wanted as they are are copied straight from the string.
  std::string converted;
  // Points either into the string or at converted. Both last until the copy below is done, as
  // converted is declared outside the if block.
  const std::string* bytesPointer = &string->bytes();
  if (encoding != kEncodingRaw && encoding != string->encoding()) {
    if (!ConvertBytes(string->bytes(), string->encoding(), encoding, &converted)) return false;
    bytesPointer = &converted;
  }
  const std::string& bytes = *bytesPointer;
  // Must come from malloc, since DisposeStringData gives it back with free. The four extra bytes
  // hold the closing zeros and are not counted in out->length.
  char* buffer = static_cast<char*>(std::malloc(bytes.size() + 4));
  if (buffer == nullptr) return false;
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  std::memset(buffer + bytes.size(), 0, 4);
  // The plug-in's record is first touched here, so the failures above leave it as it was.
  std::memset(out, 0, sizeof *out);
  out->data = buffer;
  out->length = static_cast<int32_t>(bytes.size());
  // This is the encoding asked for, not the string's own: a UTF-8 string fetched as kEncodingRaw
  // gives its bytes marked kEncodingRaw.
  out->encoding = encoding;
  // DisposeStringData frees a buffer only after the host has confirmed it, so without this entry
  // the plug-in could not give it back.
  host->AddStringData(buffer);
  return true;
}

void DisposeStringData(REALstringData* record) {
  const char* entryPoint = "PluginDisposeStringData";
  Host* host = Host::Current();
  if (!Enter(entryPoint) || host == nullptr) return;
  if (record == nullptr) {
    ReportViolation(entryPoint, "is given no record");
    return;
  }
  // Disposing the same record twice ends here without a report, because the first call sets data
  // to null.
  if (record->data == nullptr) return;
  // Taken off the host's list before it is freed. A copy of the record still holding the old
  // pointer is then reported instead of being freed a second time.
  if (!host->RemoveStringData(record->data)) {
    ReportViolation(entryPoint, "disposes string data the host did not give out");
    return;
  }
  std::free(const_cast<void*>(record->data));
  record->data = nullptr;
  record->length = 0;
}

const char* GetCString(REALstring handle) {
  if (!Enter("StringGetCString")) return nullptr;
  HostString* string = FindString(handle, "StringGetCString");
  return string ? string->c_str() : nullptr;
}

// Counts bytes, not characters: "é" stored as UTF-8 gives 2. A handle that is not a live string
// gives 0.
int32_t LenB(REALstring handle) {
  HostString* string = FindString(handle, "LenB");
  return string ? static_cast<int32_t>(string->bytes().size()) : 0;
}

// The host's global methods that the plug-in may load by declaration.
void* LoadGlobalMethod(const char* /*moduleName*/, const char* declaration) {
  const char* entryPoint = "REALLoadGlobalMethod";
  if (!Enter(entryPoint)) return nullptr;
  if (declaration == nullptr) {
    ReportViolation(entryPoint, "is given a null declaration");
    return nullptr;
  }
  // Both sides are normalised, so the plug-in's spelling need not match this text exactly. A
  // declaration that does not match gives null without a report.
  if (NormalizeDeclaration(declaration) == NormalizeDeclaration("LenB(s as string) as integer")) {
    // The plug-in must cast this back to a function taking a REALstring and returning int32_t
    // before calling it.
    return reinterpret_cast<void*>(&LenB);
  }
  return nullptr;
}

// A new CFString of the text, owned by the caller. With stripAmpersands a single '&' (a menu
// accelerator mark) is dropped and "&&" stands for one '&'. A string of raw bytes has no
// characters to give: null, and the caller decides how to read its bytes.
const __CFString* GetStringCFString(REALstring handle, RBBoolean stripAmpersands) {
  // Converts twice: to UTF-8, where ampersands can be handled byte by byte, and then to UTF-16,
  // whose units CFString takes.
  const char* entryPoint = "REALGetStringCFString";
  if (!Enter(entryPoint)) return nullptr;
  HostString* string = FindString(handle, entryPoint);
  if (string == nullptr || string->encoding() == kEncodingRaw) return nullptr;
  std::string text;
  if (!ConvertBytes(string->bytes(), string->encoding(), kEncodingUTF8, &text)) return nullptr;
  if (stripAmpersands) {
    std::string stripped;
    // In UTF-8 the byte for '&' never occurs inside a longer character, so comparing bytes is
    // enough. "&File && Edit" becomes "File & Edit": the first '&' has no partner and is dropped,
    // and the pair yields one '&' while ++i skips its second half. A lone '&' at the end is
    // dropped too.
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&') {
        stripped += '&';
        ++i;
      } else if (text[i] != '&') {
        stripped += text[i];
      }
    }
    text = stripped;
  }
  std::string bytes;
  if (!ConvertBytes(text, kEncodingUTF8, kEncodingUTF16, &bytes)) return nullptr;
  // One entry for each two bytes, so a character outside the basic plane takes two. The bytes are
  // copied into UniChar storage to get the right alignment.
  std::vector<UniChar> units(bytes.size() / 2);
  if (!units.empty()) std::memcpy(units.data(), bytes.data(), units.size() * 2);
  return CFStringCreateWithCharacters(kCFAllocatorDefault, units.data(),
                                      static_cast<CFIndex>(units.size()));
}

// LenB has no line here because plug-ins get it through LoadGlobalMethod, by its declaration.
const bool registered = ProvideEntryPoints({
    Entry<hostapi::REALBuildString>("REALBuildString", &BuildString),
    Entry<hostapi::REALBuildStringWithEncoding>("REALBuildStringWithEncoding",
                                                &BuildStringWithEncoding),
    Entry<hostapi::REALLockString>("REALLockString", &LockString),
    Entry<hostapi::REALUnlockString>("REALUnlockString", &UnlockString),
    Entry<hostapi::REALGetStringEncoding>("REALGetStringEncoding", &GetStringEncoding),
    Entry<hostapi::REALSetStringEncoding>("REALSetStringEncoding", &SetStringEncoding),
    Entry<hostapi::REALConvertString>("REALConvertString", &ConvertString),
    Entry<hostapi::PluginGetStringData>("PluginGetStringData", &GetStringData),
    Entry<hostapi::PluginDisposeStringData>("PluginDisposeStringData", &DisposeStringData),
    Entry<hostapi::StringGetCString>("StringGetCString", &GetCString),
    Entry<hostapi::REALLoadGlobalMethod>("REALLoadGlobalMethod", &LoadGlobalMethod),
    Entry<hostapi::REALGetStringCFString>("REALGetStringCFString", &GetStringCFString),
});

}  // namespace
}  // namespace host
