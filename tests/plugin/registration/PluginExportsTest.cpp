#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ElfSymbols.h"

namespace {

std::vector<uint8_t> ReadFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(PluginExports, TheBuiltPluginExportsItsEntryPointAlone) {
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(elf::DefinedDynamicSymbolsOfFile(ICON_PLUGIN_PATH, &names, &error))
      << ICON_PLUGIN_PATH << ": " << error;
  EXPECT_EQ(names, std::vector<std::string>{"REALPluginMain"});
}

// Binding other than global or weak still exports: an inline variable is unique.
TEST(PluginExports, EveryBindingButLocalCounts) {
  const std::string path = std::string(ICON_FIXTURE_DIR) + "/ExportsInlineVariable.so";
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(elf::DefinedDynamicSymbolsOfFile(path, &names, &error)) << path << ": " << error;
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"REALPluginMain", "gRememberedResolver"}));
}

// The reader is what the checks above rest on: damaged files must be refused, not misread.
TEST(PluginExports, DamagedImagesAreRefused) {
  const std::vector<uint8_t> image = ReadFile(ICON_PLUGIN_PATH);
  ASSERT_GT(image.size(), 1024u);
  std::vector<std::string> names;
  std::string error;

  EXPECT_FALSE(elf::DefinedDynamicSymbols({}, &names, &error));
  std::vector<uint8_t> wrongMagic = image;
  wrongMagic[1] = 'X';
  EXPECT_FALSE(elf::DefinedDynamicSymbols(wrongMagic, &names, &error));

  // Cut anywhere, the section headers at the end of the file are lost.
  for (size_t length : {size_t{4}, size_t{52}, image.size() / 2, image.size() - 1}) {
    const std::vector<uint8_t> cut(image.begin(), image.begin() + length);
    EXPECT_FALSE(elf::DefinedDynamicSymbols(cut, &names, &error)) << "cut at " << length;
  }
}

}  // namespace
