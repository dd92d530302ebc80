// Calls by script name through the Probe fixture plug-in: typed arguments and results,
// defaults, overloads, byref variables, setters, folderitem extensions in both forms, global
// and module methods, constructors, properties, exceptions, and the errors for calls that
// name nothing registered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/pictures/Picture.h"
#include "tests/support/HostApi.h"
#include "tests/support/HostTest.h"

namespace {

using host::Arg;
using host::Bool;
using host::CallResult;
using host::Int;
using host::Ref;
using host::Str;
using host::Value;
using testing::HasSubstr;

class DispatchTest : public testsupport::HostTest {
 protected:
  // The methods called by name in these tests, and the numbers they give back, belong to this
  // fixture plug-in.
  std::string PluginPath() const override { return testsupport::FixturePluginPath("Probe"); }

  // Uses EXPECT because ASSERT returns without a value and will not compile in a function that has
  // to return one. After a failure the caller gets whatever value the failed call carried.
  Value NewProbe(int32_t count = 0) {
    CallResult made = host().New("Probe", {Int(count)});
    EXPECT_TRUE(made.ok) << made.error;
    return made.value;
  }
  // The count is kept by the plug-in and read through a global method. Tests compare it before and
  // after a step instead of expecting a fixed number.
  int32_t Destroyed() { return host().CallGlobal("Destroyed").value.integer(); }

  // A white picture, and the graphics object a script's picture.Graphics gives for it.
  Value NewPicture(int32_t width, int32_t height) {
    host::Picture* made = host::Picture::Create(width, height, false);
    Value picture;
    // The && keeps handle() from being called when no picture was made; the Value is then left as
    // it was constructed and the EXPECT reports it.
    EXPECT_TRUE(made && Value::AdoptObject(made->handle(), "test picture", &picture));
    return picture;
  }
  // Obtains the graphics object through the host function a plug-in would look up by name, so what
  // is drawn on it lands in the given picture and can be read back from there.
  Value GraphicsOf(const Value& picture) {
    auto graphicsOf =
        testsupport::HostApi<hostapi::pluginPictureGraphicsGetter>("pluginPictureGraphicsGetter");
    Value graphics;
    REALgraphics made = graphicsOf(picture.as<host::Picture>()->handleAs<REALpicture>());
    EXPECT_TRUE(made && Value::AdoptObject(made, "test graphics", &graphics));
    return graphics;
  }
};

TEST_F(DispatchTest, PassesTypedArgumentsAndReadsTypedResults) {
  // The picture stays in its own variable until the end of the test, because its pixels are read
  // after the calls.
  Value probe = NewProbe();
  Value picture = NewPicture(4, 4);
  Value graphics = GraphicsOf(picture);
  // One integer column serves for both result types: a Boolean is read through integer() as 0 or
  // 1. The type column is what tells a true from the Integer 1.
  struct Case {
    const char* method;
    std::vector<Arg> args;
    Value::Type type;
    int32_t expected;
  } cases[] = {
      {"Sum", {Int(2), Int(-5)}, Value::Type::Integer, -3},
      {"IsPositive", {Int(5)}, Value::Type::Boolean, 1},
      {"IsPositive", {Int(-5)}, Value::Type::Boolean, 0},
      {"Green", {host::Color(0x12AB34)}, Value::Type::Integer, 0xAB},
      {"Green", {Int(0x00FF00)}, Value::Type::Integer, 0xFF},  // an integer passes as a colour
      {"Flags", {Int(3)}, Value::Type::Integer, 300},          // WindowsFlags as integer=0
      {"Flags", {Int(3), Int(7)}, Value::Type::Integer, 307},
      {"IsNil", {Value()}, Value::Type::Boolean, 1},
      {"IsNil", {probe}, Value::Type::Boolean, 0},
      {"BlockSize", {host().NewMemoryBlock("12345")}, Value::Type::Integer, 5},
      {"Choose", {Int(7), Int(9), Bool(true)}, Value::Type::Integer, 7},  // true arrives as 1
      {"Choose", {Int(7), Int(9), Bool(false)}, Value::Type::Integer, 9},
      {"Choose", {Int(7), Int(9)}, Value::Type::Integer, 7},  // which as boolean = true
      {"PaintDot", {graphics, Int(1), Int(2), host::Color(0x3366CC)}, Value::Type::Boolean, 1},
      {"PaintDot", {Value(), Int(1), Int(2), host::Color(0)}, Value::Type::Boolean, 0},
  };
  for (Case& c : cases) {
    CallResult result = host().Call(probe, c.method, c.args);
    // The result is checked before its value is read, and the failure names the method, since the
    // loop itself does not show which row it is at.
    ASSERT_TRUE(result.ok) << c.method << ": " << result.error;
    EXPECT_EQ(result.value.type(), c.type) << c.method;
    EXPECT_EQ(result.value.integer(), c.expected) << c.method;
  }
  // The dot went to the picture behind the graphics object, at the coordinates passed.
  const host::Picture* canvas = picture.as<host::Picture>();
  EXPECT_EQ(canvas->Pixel(1, 2), (host::Rgba{0x33, 0x66, 0xCC, 255}));
  // The mirrored position must still be white, which would fail if x and y had been swapped on the
  // way.
  EXPECT_EQ(canvas->Pixel(2, 1), (host::Rgba{255, 255, 255, 255}));
}

// An integer can also pass as a colour, so Int(4) could fit more than one overload. The exact type
// has to win, while Color(5) still has to reach the colour overload.
TEST_F(DispatchTest, ChoosesOverloadsByCountAndType) {
  Value probe = NewProbe();
  struct Case {
    std::vector<Arg> args;
    const char* chosen;
  } cases[] = {
      {{Int(4)}, "integer 4"},
      {{Str("x")}, "string x"},
      {{Int(1), Int(2)}, "two 1 2"},
      {{host::Color(5)}, "color 5"},
  };
  for (Case& c : cases) {
    CallResult result = host().Call(probe, "pick", c.args);  // names are case-insensitive
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value.bytes(), c.chosen);
  }
}

// Ref hands the call a variable instead of a value, so what the plug-in writes to the parameter is
// seen in the caller's own Value afterwards.
TEST_F(DispatchTest, ByRefVariablesComeBackChanged) {
  Value probe = NewProbe();
  Value a = Value::Integer(1), b = Value::Integer(2);
  ASSERT_TRUE(host().Call(probe, "Swap", {Ref(a), Ref(b)}).ok);
  EXPECT_EQ(a.integer(), 2);
  EXPECT_EQ(b.integer(), 1);

  // The variable's old object is the plug-in's to release; the new one becomes the variable's.
  Value made = NewProbe(1);
  // Taken after the probe with count 1 exists and before the call that replaces it, so the
  // difference of one below is the release of that old object.
  int32_t destroyed = Destroyed();
  CallResult result = host().Call(probe, "MakeProbe", {Ref(made), Int(7)});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.value.boolean());
  ASSERT_EQ(made.type(), Value::Type::Object);
  EXPECT_EQ(host().Get(made, "Count").value.integer(), 7);
  EXPECT_EQ(Destroyed(), destroyed + 1);
  // A nil variable has no old object to release and simply receives the new one.
  Value empty;
  ASSERT_TRUE(host().Call(probe, "MakeProbe", {Ref(empty), Int(2)}).ok);
  EXPECT_EQ(host().Get(empty, "Count").value.integer(), 2);
  // Left alone, the variable keeps its object.
  ASSERT_TRUE(host().Call(probe, "Keep", {Ref(made)}).ok);
  EXPECT_EQ(host().Get(made, "Count").value.integer(), 7);

  Value text = Value::String("hi");
  ASSERT_TRUE(host().Call(probe, "Shout", {Ref(text)}).ok);
  EXPECT_EQ(text.bytes(), "hi!");

  // Plain values give the plug-in nothing to write back to, so the call is refused, and the error
  // names the first such parameter, a.
  CallResult notVariable = host().Call(probe, "Swap", {Int(1), Int(2)});
  EXPECT_FALSE(notVariable.ok);
  EXPECT_THAT(notVariable.error, HasSubstr("a is byref and needs a variable"));
}

TEST_F(DispatchTest, AssignsThroughSettersWithTheValueLast) {
  Value probe = NewProbe();
  ASSERT_TRUE(host().Assign(probe, "Value", Value::Integer(9)).ok);
  EXPECT_EQ(host().Call(probe, "Value").value.integer(), 9);
  // The value and the other arguments are handed over separately: 10 is what is assigned, 3 the
  // index in front of it, as in probe.Slot(3) = 10.
  ASSERT_TRUE(host().Assign(probe, "Slot", Value::Integer(10), {Int(3)}).ok);
  EXPECT_EQ(host().Call(probe, "Value").value.integer(), 13);
  EXPECT_EQ(host().Call(probe, "Slot", {Int(2)}).value.integer(), 132);

  // No conversion from string takes place, and the error speaks of the assigned value because a
  // script author does not see the setter's last parameter as an argument.
  CallResult wrongType = host().Assign(probe, "Value", Value::String("x"));
  EXPECT_FALSE(wrongType.ok);
  EXPECT_THAT(wrongType.error, HasSubstr("assigned value must be integer"));
}

// The item becomes the extends argument, so the script passes just the rest: Doubled is declared
// with two parameters but called with the single 21.
TEST_F(DispatchTest, ExtendsFolderitemAsClassExtensionAndAsModule) {
  Value item = host().NewFolderItem("/tmp/some file");
  EXPECT_EQ(host().Call(item, "Tag", {Int(1)}).value.integer(), 1001);
  EXPECT_EQ(host().Call(item, "Doubled", {Int(21)}).value.integer(), 42);
  ASSERT_TRUE(host().Assign(item, "Mark", Value::Integer(4)).ok);
  EXPECT_EQ(host().CallGlobal("LastAssigned").value.integer(), 4);
  // The two setters can be told apart by what they record: Mark keeps 4 as 4, while Stamp turns 3
  // into -3. A call that reached the wrong one would show in the sign.
  ASSERT_TRUE(host().Assign(item, "Stamp", Value::Integer(3)).ok);
  EXPECT_EQ(host().CallGlobal("LastAssigned").value.integer(), -3);
  // The assigns form is a setter only, and module extensions do not reach other classes.
  EXPECT_FALSE(host().Call(item, "Stamp", {Int(3)}).ok);
  // Doubled extends folderitem, so a Probe must not find it although the name is registered.
  EXPECT_FALSE(host().Call(NewProbe(), "Doubled", {Int(1)}).ok);
}

TEST_F(DispatchTest, CallsGlobalAndModuleMethods) {
  // The third parameter is declared with a default of 10, hence 1 + 2 + 10 = 13; given explicitly
  // as 3, the sum is 6.
  EXPECT_EQ(host().CallGlobal("Add3", {Int(1), Int(2)}).value.integer(), 13);
  EXPECT_EQ(host().CallGlobal("Add3", {Int(1), Int(2), Int(3)}).value.integer(), 6);
  EXPECT_EQ(host().CallGlobal("Twice", {Int(4)}).value.integer(), 8);
  // A module's method can be reached by its bare name and also with the module's name in front.
  EXPECT_EQ(host().CallGlobal("ProbeGlobals.Twice", {Int(5)}).value.integer(), 10);
  CallResult made = host().CallGlobal("NewProbe");
  ASSERT_TRUE(made.ok) << made.error;
  EXPECT_EQ(made.value.TypeName(), "Probe");
}

TEST_F(DispatchTest, ConstructsInstancesAndReachesTheirProperties) {
  Value probe = NewProbe(5);
  EXPECT_EQ(host().Get(probe, "Count").value.integer(), 5);
  EXPECT_FALSE(host().Get(probe, "Flag").value.boolean());  // zero-filled
  ASSERT_TRUE(host().Set(probe, "Flag", Value::Boolean(true)).ok);
  // The property is set as "Flag" and read as "flag": names are matched without regard to case
  // here too.
  EXPECT_TRUE(host().Get(probe, "flag").value.boolean());
  // The string "5" is refused, not converted. The property read further down still finds 5, the
  // count given to the constructor.
  EXPECT_FALSE(host().Set(probe, "Count", Value::String("5")).ok);
  // A colour field is a whole word: all four bytes go in and come back.
  ASSERT_TRUE(host().Set(probe, "Tint", Value::Color(0x80123456)).ok);
  CallResult tint = host().Get(probe, "Tint");
  ASSERT_TRUE(tint.ok) << tint.error;
  EXPECT_EQ(tint.value.type(), Value::Type::Color);
  EXPECT_EQ(tint.value.color(), 0x80123456u);
  // The class must also be known by name to plug-in code, not just to script calls.
  EXPECT_NE(testsupport::HostApi<hostapi::pluginObjectType>("pluginObjectType")("Probe"), nullptr);

  // The same fields are now read the way a plug-in reads them, through host functions that write
  // to an address. Starting at 0 shows that the values really came from those calls.
  int32_t count = 0;
  auto getInt = testsupport::HostApi<hostapi::REALGetPropValueInt>("REALGetPropValueInt");
  EXPECT_TRUE(getInt(probe.objectHandle(), "Count", &count));
  EXPECT_EQ(count, 5);
  EXPECT_TRUE(getInt(probe.objectHandle(), "Tint", &count));
  // The colour's top bit is set, so as an int32_t it is negative; the cast compares the bits
  // instead of the sign.
  EXPECT_EQ(static_cast<uint32_t>(count), 0x80123456u);
  RBBoolean flag = 0;
  auto getBool = testsupport::HostApi<hostapi::REALGetPropValueBool>("REALGetPropValueBool");
  EXPECT_TRUE(getBool(probe.objectHandle(), "Flag", &flag));
  EXPECT_EQ(flag, 1);
}

TEST_F(DispatchTest, ResultsBelongToTheCallerAndTheDestructorRunsAtZero) {
  Value probe = NewProbe(3);
  // Taken with probe already alive, so a rise by one can be put down to the clone.
  int32_t before = Destroyed();
  {
    // The inner block ends the life of clone, and with it the reference the caller holds. The
    // count must stay the same inside the block and rise by one right after it.
    CallResult clone = host().Call(probe, "Clone");
    ASSERT_TRUE(clone.ok) << clone.error;
    EXPECT_EQ(host().Get(clone.value, "Count").value.integer(), 3);
    EXPECT_EQ(Destroyed(), before);
  }
  EXPECT_EQ(Destroyed(), before + 1);
  // The destructor still sees the instance's own data: the clone had copied the count 3.
  EXPECT_EQ(host().CallGlobal("LastDestroyedCount").value.integer(), 3);
  // probe itself is still usable after its clone is gone, and a returned string belongs to the
  // caller in the same way.
  EXPECT_EQ(host().Call(probe, "Echo", {Str("abc")}).value.bytes(), "abc");
}

// A result has to carry a reference for the caller, and an argument is merely lent to the method.
// Each breach is reported under the name of whoever committed it: the declaration for a bad
// result, the host function for a bad release.
TEST_F(DispatchTest, ReturningOrReleasingBorrowedValuesIsReported) {
  Value probe = NewProbe();
  CallResult echo = host().Call(probe, "EchoUnlocked", {Str("abc")});
  EXPECT_FALSE(echo.ok);
  EXPECT_TRUE(ViolationReported("EchoUnlocked(s as string) as string", "holds no reference"));
  EXPECT_FALSE(host().Call(probe, "Itself").ok);
  EXPECT_TRUE(ViolationReported("Itself as Probe", "holds no reference"));
  Value other = NewProbe();
  // Here the call itself succeeds, as the method returned properly; just the surplus unlock is
  // reported and not carried out, so other survives.
  EXPECT_TRUE(host().Call(probe, "DropArg", {other}).ok);
  EXPECT_TRUE(ViolationReported("REALUnlockObject", "holds no reference"));
  EXPECT_EQ(host().Get(other, "Count").value.integer(), 0);  // still alive
}

// A raised exception is not a failed dispatch: ok stays true because the method was found and ran,
// so callers have to look at exception separately.
TEST_F(DispatchTest, RaisedExceptionsComeWithTheResult) {
  Value probe = NewProbe();
  CallResult result = host().Call(probe, "Fail", {Str("boom"), Int(7)});
  ASSERT_TRUE(result.ok) << result.error;
  ASSERT_TRUE(result.exception.has_value());
  EXPECT_EQ(result.exception->className, "RuntimeException");
  EXPECT_EQ(result.exception->message, "boom");
  EXPECT_EQ(result.exception->errorNumber, 7);
  // The exception belongs to the call that raised it and must not show up in the result of the
  // next one.
  EXPECT_FALSE(host().Call(probe, "Sum", {Int(1), Int(2)}).exception.has_value());
}

TEST_F(DispatchTest, CallsThatNameNothingRegisteredFailClearly) {
  Value probe = NewProbe();
  Value item = host().NewFolderItem("/tmp");
  Value picture = NewPicture(1, 1);
  // The calls run while the table is being filled, so the loop below merely inspects stored
  // results. The rows cover unknown names, wrong counts, wrong types, a nil target, a method of
  // another class and a plain method used as a setter.
  struct Case {
    CallResult result;
    std::vector<const char*> mentions;
  } cases[] = {
      {host().Call(probe, "Nope"), {"no method Probe.Nope"}},
      {host().Call(probe, "Sum", {Int(1)}), {"Probe.Sum", "1 argument", "(integer)"}},
      {host().Call(probe, "Sum", {Str("a"), Str("b")}), {"no overload of Probe.Sum", "(string, string)"}},
      {host().Call(probe, "DropArg", {item}), {"other wants Probe, not FolderItem object"}},
      {host().Call(item, "Pick", {Int(1)}), {"no method FolderItem.Pick"}},
      {host().Call(probe, "Choose", {Int(1), Int(2), Int(1)}), {"which wants boolean, not integer 1"}},
      {host().Call(probe, "PaintDot", {picture, Int(0), Int(0), host::Color(0)}),
       {"g wants Graphics, not Picture object"}},
      {host().Assign(probe, "Sum", Value::Integer(1)), {"no assignable method Probe.Sum"}},
      {host().CallGlobal("Nope", {Int(1)}), {"no method global Nope"}},
      {host().New("Nope"), {"no class Nope"}},
      {host().New("Probe", {Str("x")}), {"Probe.Constructor", "(string)"}},
      {host().Call(Value(), "Sum"), {"Sum called on nil"}},
      {host().Get(probe, "Nope"), {"no property Probe.Nope"}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.result.ok);
    // The fragments are looked for one by one, so the wording between them may change as long as
    // the name, the arguments and the cause are still mentioned.
    for (const char* mention : c.mentions) EXPECT_THAT(c.result.error, HasSubstr(mention));
  }
}

}  // namespace
