// Reading the dynamic symbol table of an ELF32 shared object, to check what a built plug-in
// exports. Every offset and size read from the file is checked against the file's length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace elf {

// Names of the symbols the image defines in its dynamic symbol table with any binding but local
// (global, weak, unique, ...). False with a reason in `error` when the image is no little-endian
// ELF32 file or a table lies outside it.
bool DefinedDynamicSymbols(const std::vector<uint8_t>& image, std::vector<std::string>* names,
                           std::string* error);

// The same for a file on disk.
bool DefinedDynamicSymbolsOfFile(const std::string& path, std::vector<std::string>* names,
                                 std::string* error);

}  // namespace elf
