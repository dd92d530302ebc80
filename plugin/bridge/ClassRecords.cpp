/*
 * Holds one record pointer per plug-in class and adds the offset in that record to an object's
 * address to find its instance data.
 */
#include "plugin/bridge/ClassRecords.h"

namespace {

const REALclassDefinition* gIconRecord = nullptr;
const REALclassDefinition* gIconFamilyRecord = nullptr;

// Returns a reference so that one function serves both storing and reading.
const REALclassDefinition*& RecordOf(PluginClass which) {
  return which == PluginClass::Icon ? gIconRecord : gIconFamilyRecord;
}

}  // namespace

void SetClassRecord(PluginClass which, const REALclassDefinition* record) {
  RecordOf(which) = record;
}

void* ClassInstanceData(REALobject object, PluginClass which) {
  const REALclassDefinition* record = RecordOf(which);
  if (object == nullptr || record == nullptr) return nullptr;
  // The offset is read at each call, so a value the host writes after SetClassRecord is still
  // picked up.
  return reinterpret_cast<char*>(object) + record->instanceDataOffset;
}
