/*
 * Keeps key and value pairs in a plain list in insertion order and holds one reference to each
 * object from construction until destruction. Lookup scans the list from the front, so with
 * duplicate keys the first one wins.
 */
#include <new>

#include "Foundation.h"

NSDictionary::NSDictionary(const Entries& entries) {
  for (const auto& entry : entries) {
    // A pair with a null half is dropped whole.
    if (entry.first == nullptr || entry.second == nullptr) continue;
    entries_.emplace_back(static_cast<NSString*>(entry.first->retain()), entry.second->retain());
  }
}

NSDictionary::~NSDictionary() {
  for (auto& entry : entries_) {
    // The stored pointer can be null even so, because retain returns null for a dead object.
    if (entry.first) entry.first->release();
    if (entry.second) entry.second->release();
  }
}

NSDictionary* NSDictionary::dictionaryWithEntries(const Entries& entries) {
  // Allocation failure of the object itself gives null instead of an exception.
  NSDictionary* made = new (std::nothrow) NSDictionary(entries);
  return made ? static_cast<NSDictionary*>(made->autorelease()) : nullptr;
}

NSObject* NSDictionary::objectForKey(const NSString* key) const {
  for (const auto& entry : entries_) {
    if (entry.first && entry.first->isEqualToString(key)) return entry.second;
  }
  return nullptr;
}

std::string NSDictionary::description() const {
  std::string text = "{";
  for (const auto& entry : entries_) {
    if (text.size() > 1) text += " ";
    text += entry.first ? entry.first->description() : "(null)";
    text += " = ";
    text += entry.second ? entry.second->description() : "(null)";
    text += ";";
  }
  return text + "}";
}
