// A host string's bytes in a wanted encoding, as a string data record, and the string record of
// hosts older than 2012.0.
#pragma once

#include <cstdint>

#include "abi/HostInterface.h"

// Fills the record with the bytes, followed by four zero bytes the length does not count. With
// "PluginGetStringData" the host fills it; otherwise the plug-in copies the bytes itself
// ("StringGetCString" and "LenB", converting with "REALConvertString" when needed). False when
// nothing could be had (the record is then not to be disposed).
bool REALGetStringData(REALstring string, uint32_t encoding, REALstringData* record);
// Gives a filled record back: a copy the plug-in made is freed here, one the host made goes
// back through "PluginDisposeStringData". The record is left empty.
void REALDisposeStringData(REALstringData* record);

// Hosts older than 2012.0: the text starts one byte after the address in the record's second
// word and its length is the fourth word. The caller holds a lock on the string. False for a
// null string, a null text or a negative length.
bool ReadHostStringRecord(REALstring string, const char** bytes, int32_t* length);

// The string's own bytes, unchanged, in a record followed by four zero bytes: through
// REALGetStringData(string, 0xFFFF) from 2012.0 on, from the string record (copied while the
// string is locked) on older hosts. Disposed with REALDisposeStringData.
bool GetRawStringBytes(REALstring string, REALstringData* record);
