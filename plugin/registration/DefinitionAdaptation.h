// Adapting the static definitions, written for the newest host, to the host at hand: flag
// words, the older class record layout, and extension-method declarations rewritten for
// modules.
#pragma once

#include <cstdint>

#include "abi/HostInterface.h"

// The flag rule for one flag word on a host of the given version: the table-only console
// bits become the host's console bits from 2010.029 on, and the table-only bits never reach
// the host.
uint32_t FixFlagWord(uint32_t flags, double hostVersion);

// Applies FixFlagWord with rbversion_rbversion to the class flags and every method and
// property flag word of the record, in place.
void FixConsoleFlags(REALclassDefinition* definition);

// The property list in the older 40-byte layout, allocated and kept until unload; null for a
// null list, a count of 0 or a failed allocation.
REALpropertyV9* FixProperties(const REALproperty* list, uint32_t count);

// A new 25-word record of the older layout built from `definition`, or null when an
// allocation fails. The caller frees the record (std::free) once it has copied it; the
// converted lists it points to are kept until unload.
REALclassDefinitionV9* FixClass(REALclassDefinition* definition);

// The declaration of an extension method as a module method: the extended object becomes the
// first parameter, "extends ref as <className>". Allocated with malloc; the caller owns it.
// Null when the copy cannot be made.
char* AddClassParameter(const char* declaration, const char* className);

// The declaration of the setter of an assignable module method: the value becomes the last
// parameter, "assigns value as <type>". Takes the result of AddClassParameter and frees it.
// Null for a null or empty declaration, one with neither a ')' nor a blank, or when the copy
// cannot be made.
char* AddAssignsParameter(char* declaration);
