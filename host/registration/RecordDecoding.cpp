/*
 * Turns the raw words of a plug-in's class, module and method records into ClassInfo, ModuleInfo
 * and MethodInfo. For a class the version is settled before the rest is copied, because it decides
 * how long the record and its list entries are. List pointers and counts then pass through
 * CheckList, texts through ReadText, and methods, whether alone or in a list, through
 * DecodeMethod. A fault in the record's own fields refuses the whole record, while a fault in a
 * list or an entry costs just that list or entry.
 */
#include "host/registration/RecordDecoding.h"

#include <cstring>

#include "host/HostContext.h"
#include "host/core/Words.h"
#include "abi/HostInterface.h"

namespace host {
namespace {

// More entries than any plug-in declares: a count above it is garbage.
constexpr int32_t kMaxListCount = 4096;
// 1 << 20 is 1,048,576 bytes: a class asking for exactly that much passes, one asking for a byte
// more is refused.
constexpr uint32_t kMaxInstanceDataSize = 1 << 20;
constexpr size_t kMaxDeclarationLength = 4096;

// Copying with memcpy asks no alignment of the record, and later changes to the record do not show
// in the copy. The caller must know that count * 4 bytes can be read; nothing here can check it.
std::vector<uint32_t> ReadWords(const void* record, size_t count) {
  std::vector<uint32_t> words(count);
  std::memcpy(words.data(), record, count * 4);
  return words;
}

// A NUL-terminated text from the plug-in; false when the pointer is null or the text runs on.
bool ReadText(uint32_t word, std::string* out) {
  const char* text = static_cast<const char*>(WordPointer(word));
  if (text == nullptr) return false;
  // Looks at 4097 bytes at most. A text of 4096 characters passes; one with no NUL in that span
  // gives 4097 and is refused.
  size_t length = strnlen(text, kMaxDeclarationLength + 1);
  if (length > kMaxDeclarationLength) return false;
  out->assign(text, length);
  return true;
}

// Which entry a report is about ("class IconQOX method entry 3"); the text is made only when
// there is something to report.
struct Where {
  // A reference, so a Where must not outlive the string it was built from.
  const std::string& what;
  long entry;  // -1: a record of its own, no list entry
  std::string Text() const {
    return entry < 0 ? what : what + " entry " + std::to_string(entry);
  }
};

// Checks a list's pointer against its count; false when the list must be skipped.
bool CheckList(uint32_t listWord, uint32_t countWord, const char* entryPoint,
               const std::string& what) {
  // Taken as signed, so a word of 0xFFFFFFFF is reported as -1 and fails the test for negative
  // counts.
  int32_t count = static_cast<int32_t>(countWord);
  if (count < 0 || count > kMaxListCount) {
    ReportViolation(entryPoint, what + " has an impossible count " + std::to_string(count));
    return false;
  }
  if (count > 0 && listWord == 0) {
    ReportViolation(entryPoint,
                    what + " count is " + std::to_string(count) + " but the list is null");
    return false;
  }
  // A count of zero also makes the caller skip the list, but without a report, whatever the
  // pointer holds.
  return count > 0;
}

// Stores the raw fields first and checks afterwards, so out is partly filled on failure and the
// caller must discard it. The declaration is read and parsed before the pointer checks because
// their messages quote it and the setter check needs its parsed return type.
bool DecodeMethod(const uint32_t* w, size_t words, const char* entryPoint, const Where& where,
                  MethodInfo* out) {
  out->words.assign(w, w + words);
  out->function = WordPointer(w[0]);
  out->setter = WordPointer(w[1]);
  out->flags = w[3];
  // A four-word entry ends at the flags, and w[4] would already lie outside it. The attribute
  // fields then keep their defaults of zero and null.
  if (words >= 6) {
    out->attributeCount = w[4];
    out->attributes = WordPointer(w[5]);
  }
  if (!ReadText(w[2], &out->declaration)) {
    ReportViolation(entryPoint, where.Text() + " has a null or runaway declaration");
    return false;
  }
  std::string error;
  if (!ParseDeclaration(out->declaration, &out->parsed, &error)) {
    ReportViolation(entryPoint, where.Text() + ": " + error);
    return false;
  }
  // One of the two pointers is enough: an entry with a setter and no function passes.
  if (out->function == nullptr && out->setter == nullptr) {
    ReportViolation(entryPoint, where.Text() + " \"" + out->declaration + "\" has no function");
    return false;
  }
  if (out->setter != nullptr && out->parsed.returnType.empty()) {
    ReportViolation(entryPoint, where.Text() + " \"" + out->declaration +
                                    "\" has a setter but no type for the assigned value");
    return false;
  }
  // The field is unsigned, so the cast brings out the sign. This has to come before the next test,
  // where a count such as 0xFFFFFFFF would pass for a large positive one.
  if (words >= 6 && static_cast<int32_t>(out->attributeCount) < 0) {
    ReportViolation(entryPoint, where.Text() + " \"" + out->declaration +
                                    "\" has a negative attribute count");
    return false;
  }
  if (words >= 6 && out->attributeCount > 0 && out->attributes == nullptr) {
    ReportViolation(entryPoint, where.Text() + " \"" + out->declaration +
                                    "\" counts attributes but has no attribute list");
    return false;
  }
  return true;
}

// Appends the entries that pass. Since faulty ones are left out, a position in out need not match
// the index in the plug-in's list, which is the one the reports give.
void DecodeMethodList(uint32_t listWord, uint32_t countWord, size_t entryWords,
                      const char* entryPoint, const std::string& what,
                      std::vector<MethodInfo>* out) {
  if (!CheckList(listWord, countWord, entryPoint, what)) return;
  const uint32_t* list = static_cast<const uint32_t*>(WordPointer(listWord));
  // CheckList has limited countWord to 1 through 4096, so a garbage count cannot ask for a huge
  // reservation here.
  out->reserve(out->size() + countWord);
  for (uint32_t i = 0; i < countWord; ++i) {
    // Decoded in place at the end of the vector and taken off again on failure, which leaves no
    // half-filled entry behind.
    out->emplace_back();
    if (!DecodeMethod(list + i * entryWords, entryWords, entryPoint, Where{what, long(i)},
                      &out->back())) {
      out->pop_back();
    }
  }
}

// Builds each property in a local and appends it once all checks have passed, so each continue
// drops one entry and goes on with the next. dataSize limits the fields the host accesses itself,
// so the caller must have settled it beforehand.
void DecodePropertyList(uint32_t listWord, uint32_t countWord, size_t entryWords,
                        uint32_t dataSize, const char* entryPoint, const std::string& what,
                        std::vector<PropertyInfo>* out) {
  if (!CheckList(listWord, countWord, entryPoint, what)) return;
  const uint32_t* list = static_cast<const uint32_t*>(WordPointer(listWord));
  out->reserve(out->size() + countWord);
  for (uint32_t i = 0; i < countWord; ++i) {
    // entryWords is the stride through the list: with 12-word entries, entry 2 starts at word 24.
    const uint32_t* w = list + i * entryWords;
    PropertyInfo property;
    property.words.assign(w, w + entryWords);
    const Where where{what, long(i)};
    // The group is optional: a zero word leaves it empty without a report. As null is ruled out
    // first, ReadText can fail here just for length.
    if (w[0] != 0 && !ReadText(w[0], &property.group)) {
      ReportViolation(entryPoint, where.Text() + " has a runaway group name");
      continue;
    }
    // Null, overlong and empty names all end here with the same report.
    if (!ReadText(w[1], &property.name) || property.name.empty()) {
      ReportViolation(entryPoint, where.Text() + " has no name");
      continue;
    }
    if (!ReadText(w[2], &property.type) || property.type.empty()) {
      ReportViolation(entryPoint, where.Text() + " (" + property.name + ") has no type");
      continue;
    }
    property.flags = w[3];
    property.getter = WordPointer(w[4]);
    property.setter = WordPointer(w[5]);
    property.param = w[6];
    // Accessor properties keep param as an unchecked number, since the host does not use it as an
    // offset for them. A fieldSize of 0 skips the check too. With dataSize 16, an Integer at
    // offset 12 passes, and one at 13 is dropped.
    if (property.hostReads() || property.hostWrites()) {
      if (property.fieldSize() != 0 && !property.fieldFits(dataSize)) {
        ReportViolation(entryPoint, where.Text() + " (" + property.name + ") lies at offset " +
                                        std::to_string(property.param) +
                                        ", outside the instance data of " +
                                        std::to_string(dataSize) + " bytes");
        continue;
      }
    }
    out->push_back(std::move(property));
  }
}

}  // namespace

// Tried from the newest threshold down, so the first match is the highest version: 2012.5 fails
// the first three tests and gives 10. A configured version of 0 falls through to 9.
uint32_t MaxDefinitionVersion() {
  double v = CurrentConfig().VersionOrZero();
  if (v >= 2013.04) return 13;
  if (v >= 2013.03) return 12;
  if (v >= 2013.0) return 11;
  if (v >= 2012.0) return 10;
  return 9;
}

bool DecodeClassRecord(const void* record, const char* entryPoint, ClassInfo* out) {
  if (record == nullptr) {
    ReportViolation(entryPoint, "is given a null class record");
    return false;
  }
  out->record = record;
  uint32_t version = 0;
  // Reads one word alone, because until the version is known it is not settled whether 25 or 29
  // words can be read.
  std::memcpy(&version, record, 4);
  if (version < 9 || version > 13) {
    ReportViolation(entryPoint, "class record of unknown definition version " + std::to_string(version));
    return false;
  }
  // The range test above covers what this code can decode; this one covers what the configured
  // host would read. With a configured version of 2012.0 the limit is 10, and a version 11 record
  // stops here.
  if (version > MaxDefinitionVersion()) {
    ReportViolation(entryPoint, "class record of definition version " + std::to_string(version) +
                                    ", which this host (reading up to version " +
                                    std::to_string(MaxDefinitionVersion()) + ") cannot read");
    return false;
  }
  bool v9 = version == 9;
  out->version = version;
  out->words = ReadWords(record, v9 ? 25 : 29);
  // An alias into out->words, so that vector must not be resized while w is in use.
  const std::vector<uint32_t>& w = out->words;
  if (!ReadText(w[1], &out->name) || out->name.empty()) {
    ReportViolation(entryPoint, "class record without a name");
    return false;
  }
  const std::string what = "class " + out->name;
  if (w[2] != 0 && !ReadText(w[2], &out->superName)) {
    ReportViolation(entryPoint, what + " has a runaway superclass name");
    return false;
  }
  out->dataSize = w[3];
  if (out->dataSize > kMaxInstanceDataSize) {
    ReportViolation(entryPoint, what + " asks for " + std::to_string(out->dataSize) +
                                    " bytes of instance data");
    return false;
  }
  out->constructor = WordPointer(w[5]);
  out->destructor = WordPointer(w[6]);
  // Version 9 has shorter list entries as well as a shorter record. With the wrong stride, each
  // entry after the first would be read from the wrong place.
  size_t propertyWords = v9 ? 10 : 12;
  size_t methodWords = v9 ? 4 : 6;
  DecodePropertyList(w[7], w[8], propertyWords, out->dataSize, entryPoint, what + " property",
                     &out->properties);
  DecodeMethodList(w[9], w[10], methodWords, entryPoint, what + " method", &out->methods);
  // Events and constants are not decoded; their counts alone are kept. When the check fails the
  // count stays 0, though the raw words still hold what was received.
  if (CheckList(w[11], w[12], entryPoint, what + " event list")) out->eventCount = w[12];
  if (CheckList(w[18], w[19], entryPoint, what + " constant list")) out->constantCount = w[19];
  out->classFlags = w[20];
  DecodePropertyList(w[21], w[22], propertyWords, out->dataSize, entryPoint,
                     what + " shared property", &out->sharedProperties);
  DecodeMethodList(w[23], w[24], methodWords, entryPoint, what + " shared method",
                   &out->sharedMethods);
  // Reached even when lists were skipped or entries dropped, so success does not mean that nothing
  // was reported.
  return true;
}

bool DecodeModuleRecord(const void* record, const char* entryPoint, ModuleInfo* out) {
  if (record == nullptr) {
    ReportViolation(entryPoint, "is given a null module record");
    return false;
  }
  out->record = record;
  // Unlike a class record, this is copied before its version is checked, because the accepted
  // versions share a single size.
  out->words = ReadWords(record, sizeof(REALmoduleDefinition) / 4);
  const std::vector<uint32_t>& w = out->words;
  out->version = w[0];
  if (out->version < 11 || out->version > 13) {
    ReportViolation(entryPoint, "module record of definition version " +
                                    std::to_string(out->version) +
                                    " (modules need version 11 to 13)");
    return false;
  }
  if (out->version > MaxDefinitionVersion()) {
    ReportViolation(entryPoint, "module record of definition version " +
                                    std::to_string(out->version) + ", which this host cannot read");
    return false;
  }
  if (!ReadText(w[1], &out->name) || out->name.empty()) {
    ReportViolation(entryPoint, "module record without a name");
    return false;
  }
  // Modules start at version 11, so their methods have the six-word entry and need no choice of
  // stride.
  DecodeMethodList(w[2], w[3], 6, entryPoint, "module " + out->name + " method", &out->methods);
  return true;
}

// A method record has the form of one six-word list entry and no version word, so there is no
// version to check. The entry number -1 makes reports use where without an index.
bool DecodeMethodRecord(const void* record, const char* entryPoint, const std::string& where,
                        MethodInfo* out) {
  if (record == nullptr) {
    ReportViolation(entryPoint, "is given a null method record");
    return false;
  }
  uint32_t words[6];
  std::memcpy(words, record, sizeof words);
  return DecodeMethod(words, 6, entryPoint, Where{where, -1}, out);
}

}  // namespace host
