/*
 * Turns a Registration into a plain text report: the plug-in's version, classes, class extensions,
 * modules and global methods, and last the registration calls. DescribeRegistration owns the
 * string and passes it down, and each helper appends at its end, so the order of the calls is the
 * order of the text. Classes, modules and globals share the same member printers, which write
 * nothing for an empty list. VersionText and KindText stand apart and return short texts of their
 * own.
 */
#include "host/Describe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace host {
namespace {

// Everything is appended to one text: no piece is made as a string of its own.

// value in decimal, or as 0x and upper-case hex digits.
void AppendNumber(std::string* out, uint32_t value, bool hex) {
  // Room enough for either base: the largest uint32_t, 4294967295, has 10 decimal digits.
  char digits[16];
  size_t count = 0;
  const uint32_t base = hex ? 16 : 10;
  // The body runs at least once so that 0 prints as "0". Digits come out lowest first and are
  // copied backwards below: 26 in hex yields A, then 1, and prints as 0x1A.
  do {
    digits[count++] = "0123456789ABCDEF"[value % base];
    value /= base;
  } while (value != 0);
  if (hex) *out += "0x";
  while (count > 0) *out += digits[--count];
}

// text, then blanks up to width (one blank when text fills it already).
void AppendPadded(std::string* out, const char* text, size_t length, size_t width) {
  out->append(text, length);
  // The comparison comes before the subtraction, which would wrap around for a text longer than
  // width. A text of 4 in a width of 11 gets 7 blanks, one of 20 gets a single blank, so
  // neighbouring columns never touch.
  out->append(length >= width ? 1 : width - length, ' ');
}
void AppendPadded(std::string* out, const std::string& text, size_t width) {
  AppendPadded(out, text.data(), text.size(), width);
}

// "offset 4", "flags 0x6" padded to width.
void AppendPaddedNumber(std::string* out, const char* label, uint32_t value, bool hex,
                        size_t width) {
  // The label and digits go straight into the text, so their length is measured by how much it has
  // grown. "offset 4" takes 8 places and gets 3 blanks in a width of 11.
  const size_t start = out->size();
  *out += label;
  *out += ' ';
  AppendNumber(out, value, hex);
  const size_t length = out->size() - start;
  out->append(length >= width ? 1 : width - length, ' ');
}

// The value starts 16 places after the indent as long as the label has at most 15 characters; a
// longer label pushes it to the right.
void Line(std::string* out, const char* indent, const char* label, const std::string& value) {
  *out += indent;
  AppendPadded(out, label, std::strlen(label), 16);
  *out += value;
  *out += '\n';
}

void DescribeProperties(std::string* out, const char* label,
                        const std::vector<PropertyInfo>& properties) {
  // Returning before the heading leaves the section out altogether, so callers need not test for
  // empty lists.
  if (properties.empty()) return;
  Line(out, "  ", label, std::to_string(properties.size()));
  // A first pass finds the longest name and type, because the columns must be known before the
  // first line is written. The + 1 below leaves one blank after the longest entry.
  size_t nameWidth = 0, typeWidth = 0;
  for (const PropertyInfo& property : properties) {
    nameWidth = std::max(nameWidth, property.name.size());
    typeWidth = std::max(typeWidth, property.type.size());
  }
  for (const PropertyInfo& property : properties) {
    *out += "    ";
    AppendPadded(out, property.name, nameWidth + 1);
    AppendPadded(out, property.type, typeWidth + 1);
    AppendPaddedNumber(out, "offset", property.param, false, 11);
    AppendPaddedNumber(out, "flags", property.flags, true, 14);
    // Both must hold for the short form. A field that the host handles in one direction only goes
    // to the other branch, which names getter and setter separately.
    if (property.hostReads() && property.hostWrites()) {
      *out += "host reads and writes the field";
    } else {
      *out += property.getter ? "getter" : "no getter";
      *out += ", ";
      *out += property.setter ? "setter" : "no setter";
    }
    *out += '\n';
  }
}

// A template, so that class methods, module methods and global methods can come in different
// containers: empty(), size() and a loop over MethodInfo are all it asks.
template <class Methods>
void DescribeMethods(std::string* out, const char* label, const Methods& methods) {
  if (methods.empty()) return;
  Line(out, "  ", label, std::to_string(methods.size()));
  for (const MethodInfo& method : methods) {
    *out += "    ";
    AppendPaddedNumber(out, "flags", method.flags, true, 16);
    *out += method.declaration;
    // A method with both a function and a setter can be called and assigned to; with a setter
    // alone it can only be assigned to. Without a setter nothing is added.
    if (method.setter) *out += method.function ? "  [assignable]" : "  [setter only]";
    if (method.attributeCount) {
      *out += "  [";
      *out += std::to_string(method.attributeCount);
      *out += " attributes]";
    }
    *out += '\n';
  }
}

void DescribeClass(std::string* out, const ClassInfo& info) {
  *out += info.extension ? "class extension " : "class ";
  *out += info.name;
  *out += '\n';
  Line(out, "  ", "record", "definition version " + std::to_string(info.version) + ", " +
                                std::to_string(info.words.size()) + " words");
  // An extension adds to a class that exists elsewhere and has no instance data of its own to
  // report.
  if (!info.extension) {
    Line(out, "  ", "instance data", std::to_string(info.dataSize) + " bytes at offset " +
                                         std::to_string(info.instanceDataOffset));
  }
  Line(out, "  ", "superclass", info.superName.empty() ? "none" : info.superName);
  Line(out, "  ", "constructor", info.constructor ? "yes" : "no");
  Line(out, "  ", "destructor", info.destructor ? "yes" : "no");
  // Line takes its value as a finished string, so the hex number is first put into one of its own.
  std::string flags;
  AppendNumber(&flags, info.classFlags, true);
  Line(out, "  ", "class flags", flags);
  if (info.eventCount) Line(out, "  ", "events", std::to_string(info.eventCount));
  if (info.constantCount) Line(out, "  ", "constants", std::to_string(info.constantCount));
  DescribeProperties(out, "properties", info.properties);
  DescribeMethods(out, "methods", info.methods);
  DescribeProperties(out, "shared props", info.sharedProperties);
  DescribeMethods(out, "shared methods", info.sharedMethods);
  *out += "\n";
}

}  // namespace

std::string VersionText(const std::optional<double>& version) {
  if (!version) return "none";
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", *version);
  std::string result = text;
  // %.10g drops the fraction of a whole number, so 2012 becomes "2012.0" while 2011.4 stays as it
  // is. A text with an exponent, such as 1e+10, is left alone, since ".0" after it would not be a
  // number.
  if (std::floor(*version) == *version && result.find('e') == std::string::npos) result += ".0";
  return result;
}

std::string KindText(AppKind kind) {
  switch (kind) {
    case AppKind::Desktop: return "desktop";
    case AppKind::Console: return "console";
    case AppKind::Web: return "web";
  }
  // Reached only by a value outside the enumerators. Without a default case, compilers can warn
  // when a new AppKind is not handled above.
  return "?";
}

std::string DescribeRegistration(const Registration& registration) {
  std::string out;
  // Only spares regrowing the string as pieces are added; a longer report still fits.
  out.reserve(8192);
  Line(&out, "", "definition",
       registration.pluginVersion ? "version " + std::to_string(*registration.pluginVersion)
                                  : "not registered (no RegisterPluginVersion call)");
  out += "\n";
  for (const ClassInfo& info : registration.classes) DescribeClass(&out, info);
  for (const ClassInfo& info : registration.extensions) DescribeClass(&out, info);
  for (const ModuleInfo& module : registration.modules) {
    out += "module ";
    out += module.name;
    out += '\n';
    Line(&out, "  ", "record", "definition version " + std::to_string(module.version));
    DescribeMethods(&out, "methods", module.methods);
    out += "\n";
  }
  // The heading is written here and not by DescribeMethods, so the empty case has to be tested
  // first.
  if (!registration.globals.empty()) {
    out += "global methods\n";
    DescribeMethods(&out, "methods", registration.globals);
    out += "\n";
  }
  out += "registration calls\n";
  for (const RegistrationCall& call : registration.calls) {
    out += "  ";
    AppendPadded(&out, call.entryPoint, 30);
    // A call without a name is shown as refused. The heading above appears even when no calls were
    // made.
    out += call.name.empty() ? "(refused)" : call.name;
    out += '\n';
  }
  return out;
}

}  // namespace host
