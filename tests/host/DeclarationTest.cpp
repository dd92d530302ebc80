// Method declarations: what the parser makes of them, the reason it gives for each kind of
// refusal, and agreement with the previous parser (tests/host/DeclarationOracle) on the
// plug-in's own declarations, on every one-character change of them and on random text.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/Host.h"
#include "tests/host/DeclarationOracle.h"
#include "tests/support/HostTest.h"

namespace {

using host::Declaration;
using host::Parameter;

// Everything a parse leaves behind, as one text: the answer, the reason, and what *out holds
// (also after a refusal).
std::string Outcome(bool ok, const std::string& error, const Declaration& parsed) {
  // The error text counts only for a refusal; whatever an accepting parser leaves in error is not
  // compared.
  std::string text = ok ? "ok" : "refused: " + error;
  text += "\n name [" + parsed.name + "] returns [" + parsed.returnType + "]";
  for (const Parameter& param : parsed.params) {
    text += "\n param [" + param.name + "] as [" + param.type + "]";
    if (param.byRef) text += " byref";
    if (param.extends) text += " extends";
    if (param.assigns) text += " assigns";
    // A missing default prints nothing and an empty one would print "= []", so the two cannot be
    // confused.
    if (param.defaultText) text += " = [" + *param.defaultText + "]";
  }
  return text;
}

// Starts from a fresh Declaration and error each time, so nothing from an earlier text can slip
// into the outcome.
std::string Parsed(const std::string& text) {
  Declaration parsed;
  std::string error;
  const bool ok = host::ParseDeclaration(text, &parsed, &error);
  return Outcome(ok, error, parsed);
}

std::string ParsedByOracle(const std::string& text) {
  Declaration parsed;
  std::string error;
  const bool ok = declarationoracle::ParseDeclaration(text, &parsed, &error);
  return Outcome(ok, error, parsed);
}

TEST(DeclarationTest, ReadsNameParametersModifiersDefaultsAndResult) {
  Declaration parsed;
  std::string error;
  // One text covers extra blanks, a tab, modifiers and "as" in mixed case, a comma with the blank
  // on its wrong side, and an '=' inside a quoted default.
  ASSERT_TRUE(host::ParseDeclaration(
      "  Draw ( extends g as Graphics, BYREF x as integer ,name as string = \"a = b\",\t"
      "byval assigns v as Color=&hFF )  AS  Boolean ",
      &parsed, &error))
      << error;
  EXPECT_EQ(parsed.name, "Draw");
  EXPECT_EQ(parsed.returnType, "Boolean");
  ASSERT_EQ(parsed.params.size(), 4u);
  EXPECT_TRUE(parsed.params[0].extends);
  EXPECT_EQ(parsed.params[0].type, "Graphics");
  EXPECT_TRUE(parsed.params[1].byRef);
  EXPECT_EQ(parsed.params[1].name, "x");
  EXPECT_EQ(parsed.params[2].defaultText, std::optional<std::string>("\"a = b\""));
  EXPECT_FALSE(parsed.params[3].byRef);
  EXPECT_TRUE(parsed.params[3].assigns);
  EXPECT_EQ(parsed.params[3].defaultText, std::optional<std::string>("&hFF"));
  EXPECT_TRUE(parsed.HasExtends());
  EXPECT_TRUE(parsed.HasAssigns());
  // The extends parameter g sits at index 0 and is filled by the object the method is called on,
  // so the script's own arguments start at index 1.
  EXPECT_EQ(parsed.FirstScriptParam(), 1u);

  // parsed is reused on purpose here: it still holds four parameters and "Boolean", so the checks
  // below also show that a parse clears what the previous one left.
  ASSERT_TRUE(host::ParseDeclaration("Count as integer", &parsed, &error));
  EXPECT_TRUE(parsed.params.empty());
  EXPECT_EQ(parsed.returnType, "integer");
  ASSERT_TRUE(host::ParseDeclaration("Close()", &parsed, &error));
  EXPECT_TRUE(parsed.params.empty());
  EXPECT_EQ(parsed.returnType, "");
}

TEST(DeclarationTest, GivesTheReasonForEachRefusal) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"", "\"\" does not start with a method name"},
      {"1st(x as integer)", "\"1st(x as integer)\" does not start with a method name"},
      {"F(x as integer", "\"F(x as integer\" has no closing parenthesis"},
      {"F(x as f(y))", "\"F(x as f(y))\" has nested parentheses"},
      {"F(x as integer,)", "parameter \"\" is not \"name as Type\""},
      {"F(x integer)", "parameter \"x integer\" is not \"name as Type\""},
      {"F(byref as integer)", "parameter \"byref as integer\" is not \"name as Type\""},
      {"F( x as integer =  )", "parameter \"x as integer =\" has an empty default"},
      {"F(x as integer) integer", "\"F(x as integer) integer\" ends in \"integer\" instead of \"as Type\""},
      {"F as integer = 3", "\"F as integer = 3\" ends in \"as integer = 3\" instead of \"as Type\""},
      {"F(x as integer)) as integer",
       "\"F(x as integer)) as integer\" ends in \") as integer\" instead of \"as Type\""},
      {"F(x as integer, extends y as integer)",
       "\"F(x as integer, extends y as integer)\": only the first parameter can be extends"},
      {"F(assigns x as integer, y as integer)",
       "\"F(assigns x as integer, y as integer)\": only the last parameter can be assigns"},
  };
  for (const Case& c : cases) {
    Declaration parsed;
    std::string error;
    EXPECT_FALSE(host::ParseDeclaration(c.text, &parsed, &error)) << c.text;
    // The whole reason is compared, including which text it quotes: some reasons quote the
    // declaration as given, while those about a parameter quote just that piece, trimmed.
    EXPECT_EQ(error, c.reason) << c.text;
  }
}

// The plug-in's declarations for every host version and kind, as the host received them.
class PluginDeclarations : public testsupport::HostTest {
 protected:
  // Each distinct text once.
  std::set<std::string> Declarations() {
    // The same declaration comes back from many of the hosts below. The set keeps one copy, and
    // its sorted order makes the comparison run in the same sequence each time.
    std::set<std::string> texts;
    auto add = [&](const std::vector<host::MethodInfo>& methods) {
      for (const host::MethodInfo& method : methods) texts.insert(method.declaration);
    };
    // Five versions and two kinds make ten host starts, so that declarations registered for just
    // some of them are collected as well.
    for (double version : {5.5, 2010.05, 2012.02, 2013.04, 2019.0}) {
      for (host::AppKind kind : {host::AppKind::Desktop, host::AppKind::Console}) {
        host::Config config;
        config.version = version;
        config.kind = kind;
        RestartHost(config, ICON_PLUGIN_PATH);
        // Fetched again after each restart, since it describes the host now running; the texts are
        // copied into the set and do not depend on that host afterwards.
        const host::Registration& registration = host().registration();
        for (const host::ClassInfo& info : registration.classes) add(info.methods);
        for (const host::ClassInfo& info : registration.extensions) add(info.methods);
        for (const host::ModuleInfo& module : registration.modules) add(module.methods);
        for (const host::MethodInfo& method : registration.globals) texts.insert(method.declaration);
      }
    }
    return texts;
  }
};

// Characters that steer the parser, and some it must treat as plain text.
const char kInteresting[] = "()=,\" \t\n\v\f\r_.aAzZ09&\x80\xE9\x01";

TEST_F(PluginDeclarations, AreReadAsThePreviousParserReadThemAlsoWithOneCharacterChanged) {
  const std::set<std::string> declarations = Declarations();
  // Without this floor, a plug-in that registered nothing would let the loops below pass without
  // comparing a single text.
  ASSERT_GT(declarations.size(), 50u);
  size_t compared = 0;
  for (const std::string& text : declarations) {
    // The unchanged text has to be accepted first; otherwise the variants could agree merely
    // because both parsers refuse everything near it.
    ASSERT_EQ(Parsed(text).substr(0, 2), "ok") << text;
    for (size_t at = 0; at < text.size(); ++at) {
      std::vector<std::string> variants;
      variants.push_back(text.substr(0, at) + text.substr(at + 1));
      // The explicit length leaves out the terminating null, giving 23 characters. Each position
      // thus yields 47 variants: one deletion, 23 replacements and 23 insertions, or 940 for a
      // text of 20 characters.
      for (char c : std::string(kInteresting, sizeof kInteresting - 1)) {
        std::string changed = text;
        changed[at] = c;
        variants.push_back(changed);
        variants.push_back(text.substr(0, at) + c + text.substr(at));
      }
      for (const std::string& variant : variants) {
        // ASSERT stops at the first difference, because one cause could otherwise print thousands
        // of near-identical failures.
        ASSERT_EQ(Parsed(variant), ParsedByOracle(variant)) << "[" << variant << "]";
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 100000u);
}

// Declarations built by the grammar, with one in ten words swapped for another word or
// punctuation, and text made of those words in no order at all.
TEST(DeclarationTest, RandomTextIsReadAsThePreviousParserReadIt) {
  // The blank is listed three times to make it more likely. The last two pieces hold a null byte
  // and need their explicit lengths, since a plain literal would be cut off at that byte.
  const std::vector<std::string> pieces = {
      "F", "Name", "_x", "a.b", "1a", "x", "as", "AS", "As", "integer", "IconQOX", "folderitem",
      "byref", "ByVal", "EXTENDS", "assigns", "(", ")", ",", "=", "\"", "&hFF", "0", "-1",
      " ", " ", " ", "\t", "\n", "\r", "\v", "", "\xE9", std::string("as\0x", 4), std::string("by\0ref", 6)};
  // The fixed seed gives the same texts on each run of a build, so a failure can be repeated.
  std::mt19937 random(20261224);
  auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  // Gives back the word the grammar asks for nine times in ten and some random piece otherwise,
  // which keeps most damage to a single spot.
  auto word = [&](const std::string& meant) {
    return random() % 10 == 0 ? pick(pieces) : meant;
  };
  // Zero, one or two equal characters: tabs one time in four, spaces otherwise.
  auto blank = [&] { return std::string(random() % 3, random() % 4 == 0 ? '\t' : ' '); };
  size_t accepted = 0;
  for (int round = 0; round < 40000; ++round) {
    std::string text;
    // Even rounds follow the grammar and odd ones are loose pieces, 20000 of each.
    if (round % 2 == 0) {
      text = blank() + word(pick({"F", "Name", "_x", "a.b"}));
      // One in four goes without a parameter list, the form of "Count as integer".
      if (random() % 4 != 0) {
        text += blank() + word("(");
        const size_t params = random() % 4;
        for (size_t i = 0; i < params; ++i) {
          if (i) text += word(",");
          text += blank();
          // The modifier is chosen without regard to position, so an extends after the first
          // parameter or an assigns before the last also reaches the position checks.
          if (random() % 3 == 0) text += word(pick({"byref", "ByVal", "EXTENDS", "assigns"})) + " ";
          text += word(pick({"x", "_y", "Count"})) + " " + word(pick({"as", "AS"})) + " " +
                  word(pick({"integer", "IconQOX", "folderitem"}));
          if (random() % 4 == 0) text += blank() + word("=") + blank() + word(pick({"0", "&hFF", "\"\""}));
          text += blank();
        }
        text += word(")");
      }
      // The blank may come out empty: after a bare name, "F" and "as integer" then run together as
      // "Fas integer", which is read as the name Fas with a bad ending.
      if (random() % 2 == 0) text += blank() + word("as") + " " + word(pick({"integer", "IconQOX"}));
      text += blank();
    } else {
      const size_t count = random() % 16;
      for (size_t i = 0; i < count; ++i) text += pick(pieces) + (random() % 3 != 0 ? " " : "");
    }
    const std::string outcome = Parsed(text);
    ASSERT_EQ(outcome, ParsedByOracle(text)) << "[" << text << "]";
    accepted += outcome.compare(0, 2, "ok") == 0;
  }
  // Two parsers that refused every text for the same reason would agree as well. An eighth of the
  // rounds has to be accepted so that names, types and defaults are compared too.
  EXPECT_GT(accepted, 5000u) << "too few declarations the parsers accept to compare their results";
}

}  // namespace
