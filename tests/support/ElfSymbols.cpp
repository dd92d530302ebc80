/*
 * Walks the section headers of an ELF image held in memory and collects the names that its dynamic
 * symbol tables define. The file variant reads the whole file into a byte vector and hands it to
 * the same parser. File offsets pass through the Image view, which holds a reference to the
 * caller's bytes, so the vector must outlive it. Whole tables are checked once before their
 * entries are read one by one. On failure the result is false, and names may already hold the
 * symbols collected before the bad entry.
 */
#include "ElfSymbols.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace elf {
namespace {

// A bounds-checked view of the image.
class Image {
 public:
  explicit Image(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  // Subtracts instead of adding offset and size, because their sum could wrap around. With 100
  // bytes, offset 90 and size 20, the test is 20 <= 10 and fails.
  bool Holds(uint64_t offset, uint64_t size) const {
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }

  // Copies the record out because a file offset need not be aligned for T. On failure *out keeps
  // its old content.
  template <typename T>
  bool Read(uint64_t offset, T* out) const {
    if (!Holds(offset, sizeof(T))) return false;
    std::memcpy(out, bytes_.data() + offset, sizeof(T));
    return true;
  }

  // A NUL-terminated name inside [tableOffset, tableOffset + tableSize).
  bool Name(uint64_t tableOffset, uint64_t tableSize, uint64_t index, std::string* out) const {
    if (!Holds(tableOffset, tableSize) || index >= tableSize) return false;
    const char* begin = reinterpret_cast<const char*>(bytes_.data() + tableOffset + index);
    const void* end = std::memchr(begin, '\0', tableSize - index);
    if (end == nullptr) return false;
    out->assign(begin, static_cast<const char*>(end));
    return true;
  }

 private:
  const std::vector<uint8_t>& bytes_;
};

bool Fail(std::string* error, const char* reason) {
  if (error != nullptr) *error = reason;
  return false;
}

}  // namespace

bool DefinedDynamicSymbols(const std::vector<uint8_t>& bytes, std::vector<std::string>* names,
                           std::string* error) {
  names->clear();
  const Image image(bytes);
  Elf32_Ehdr header;
  if (!image.Read(0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    return Fail(error, "not an ELF file");
  }
  if (header.e_ident[EI_CLASS] != ELFCLASS32 || header.e_ident[EI_DATA] != ELFDATA2LSB) {
    return Fail(error, "not a little-endian ELF32 file");
  }
  // The product is widened to 64 bits before the check. Once it passes, header reads with an index
  // below e_shnum cannot fail, so the loop ignores their result.
  if (header.e_shentsize != sizeof(Elf32_Shdr) ||
      !image.Holds(header.e_shoff, uint64_t{header.e_shnum} * sizeof(Elf32_Shdr))) {
    return Fail(error, "section headers outside the file");
  }
  bool found = false;
  for (uint32_t i = 0; i < header.e_shnum; ++i) {
    Elf32_Shdr symbols;
    image.Read(header.e_shoff + uint64_t{i} * sizeof(Elf32_Shdr), &symbols);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    found = true;
    Elf32_Shdr strings;
    // sh_link is the section index of the string table that holds this table's names.
    if (symbols.sh_link >= header.e_shnum ||
        !image.Read(header.e_shoff + uint64_t{symbols.sh_link} * sizeof(Elf32_Shdr), &strings) ||
        strings.sh_type != SHT_STRTAB || !image.Holds(strings.sh_offset, strings.sh_size)) {
      return Fail(error, "dynamic string table outside the file");
    }
    if (symbols.sh_entsize != sizeof(Elf32_Sym) || !image.Holds(symbols.sh_offset, symbols.sh_size)) {
      return Fail(error, "dynamic symbol table outside the file");
    }
    // The division drops a partial entry at the end, so each read stays inside the range just
    // checked.
    for (uint32_t s = 0; s < symbols.sh_size / sizeof(Elf32_Sym); ++s) {
      Elf32_Sym symbol;
      image.Read(symbols.sh_offset + uint64_t{s} * sizeof(Elf32_Sym), &symbol);
      // Global, weak, unique (inline variables, static locals of inline functions) or any
      // other binding a loader may honour: only local symbols stay inside the image.
      if (symbol.st_shndx == SHN_UNDEF || ELF32_ST_BIND(symbol.st_info) == STB_LOCAL) continue;
      std::string name;
      if (!image.Name(strings.sh_offset, strings.sh_size, symbol.st_name, &name)) {
        return Fail(error, "symbol name outside its string table");
      }
      names->push_back(name);
    }
  }
  // A dynamic table without defined symbols is still a success, with names empty.
  return found || Fail(error, "no dynamic symbol table");
}

bool DefinedDynamicSymbolsOfFile(const std::string& path, std::vector<std::string>* names,
                                 std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return Fail(error, "cannot open the file");
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                   std::istreambuf_iterator<char>()};
  return DefinedDynamicSymbols(bytes, names, error);
}

}  // namespace elf
