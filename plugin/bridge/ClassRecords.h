// The class records of the plug-in's own classes, as the features reach them. Registration
// tells the bridge which static record belongs to which class; the host writes the byte offset
// of the plug-in's data into that record, and a feature finds its object's data through it.
#pragma once

#include "abi/HostInterface.h"

enum class PluginClass { Icon, IconFamily };

// Called by registration before a class is handed to the host; null forgets the record.
void SetClassRecord(PluginClass which, const REALclassDefinition* record);

// The object's instance data at the offset its class record holds. Null for a null object or
// before the class has a record.
void* ClassInstanceData(REALobject object, PluginClass which);
