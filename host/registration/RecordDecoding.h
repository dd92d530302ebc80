// Reading the plug-in's registration records in either class layout, with every count, list
// and declaration checked before use. Each slip is reported against the entry point.
#pragma once

#include "host/registration/Registration.h"

namespace host {

// The newest definition version a host of the configured version reads.
uint32_t MaxDefinitionVersion();

// False when the record must be refused (the reason has been reported); lists with slips are
// reported and the faulty entries left out.
bool DecodeClassRecord(const void* record, const char* entryPoint, ClassInfo* out);
bool DecodeModuleRecord(const void* record, const char* entryPoint, ModuleInfo* out);
bool DecodeMethodRecord(const void* record, const char* entryPoint, const std::string& where,
                        MethodInfo* out);

}  // namespace host
