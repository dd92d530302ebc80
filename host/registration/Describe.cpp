#include "host/Describe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host {
namespace {

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

std::string Pad(const std::string& text, size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

void Line(std::string* out, const std::string& indent, const std::string& label,
          const std::string& value) {
  *out += indent + Pad(label, 16) + value + "\n";
}

void DescribeProperties(std::string* out, const char* label,
                        const std::vector<PropertyInfo>& properties) {
  if (properties.empty()) return;
  Line(out, "  ", label, std::to_string(properties.size()));
  size_t nameWidth = 0, typeWidth = 0;
  for (const PropertyInfo& property : properties) {
    nameWidth = std::max(nameWidth, property.name.size());
    typeWidth = std::max(typeWidth, property.type.size());
  }
  for (const PropertyInfo& property : properties) {
    std::string access;
    if (property.hostReads() && property.hostWrites()) {
      access = "host reads and writes the field";
    } else {
      access = std::string(property.getter ? "getter" : "no getter") + ", " +
               (property.setter ? "setter" : "no setter");
    }
    *out += "    " + Pad(property.name, nameWidth + 1) + Pad(property.type, typeWidth + 1) +
            Pad("offset " + std::to_string(property.param), 11) +
            Pad("flags " + Hex(property.flags), 14) + access + "\n";
  }
}

void DescribeMethods(std::string* out, const char* label, const std::vector<MethodInfo>& methods) {
  if (methods.empty()) return;
  Line(out, "  ", label, std::to_string(methods.size()));
  for (const MethodInfo& method : methods) {
    std::string notes;
    if (method.setter) notes += method.function ? "  [assignable]" : "  [setter only]";
    if (method.attributeCount) notes += "  [" + std::to_string(method.attributeCount) + " attributes]";
    *out += "    " + Pad("flags " + Hex(method.flags), 16) + method.declaration + notes + "\n";
  }
}

void DescribeClass(std::string* out, const ClassInfo& info) {
  *out += (info.extension ? "class extension " : "class ") + info.name + "\n";
  Line(out, "  ", "record", "definition version " + std::to_string(info.version) + ", " +
                                std::to_string(info.words.size()) + " words");
  if (!info.extension) {
    Line(out, "  ", "instance data", std::to_string(info.dataSize) + " bytes at offset " +
                                         std::to_string(info.instanceDataOffset));
  }
  Line(out, "  ", "superclass", info.superName.empty() ? "none" : info.superName);
  Line(out, "  ", "constructor", info.constructor ? "yes" : "no");
  Line(out, "  ", "destructor", info.destructor ? "yes" : "no");
  Line(out, "  ", "class flags", Hex(info.classFlags));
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
  if (std::floor(*version) == *version && result.find('e') == std::string::npos) result += ".0";
  return result;
}

std::string KindText(AppKind kind) {
  switch (kind) {
    case AppKind::Desktop: return "desktop";
    case AppKind::Console: return "console";
    case AppKind::Web: return "web";
  }
  return "?";
}

std::string DescribeRegistration(const Registration& registration) {
  std::string out;
  Line(&out, "", "definition",
       registration.pluginVersion ? "version " + std::to_string(*registration.pluginVersion)
                                  : "not registered (no RegisterPluginVersion call)");
  out += "\n";
  for (const ClassInfo& info : registration.classes) DescribeClass(&out, info);
  for (const ClassInfo& info : registration.extensions) DescribeClass(&out, info);
  for (const ModuleInfo& module : registration.modules) {
    out += "module " + module.name + "\n";
    Line(&out, "  ", "record", "definition version " + std::to_string(module.version));
    DescribeMethods(&out, "methods", module.methods);
    out += "\n";
  }
  if (!registration.globals.empty()) {
    out += "global methods\n";
    DescribeMethods(&out, "methods", std::vector<MethodInfo>(registration.globals.begin(),
                                                             registration.globals.end()));
    out += "\n";
  }
  out += "registration calls\n";
  for (const RegistrationCall& call : registration.calls) {
    out += "  " + Pad(call.entryPoint, 30) + (call.name.empty() ? "(refused)" : call.name) + "\n";
  }
  return out;
}

}  // namespace host
