// iconqox make: a new icon family from PNG files, stored as a script stores them: image and
// mask pairs through SetIconImage, single members through their accessors' setters.

#include "Batch.h"
#include "CommandArguments.h"
#include "Commands.h"
#include "IconFamilyMethods.h"
#include "MakeFrom.h"
#include "ScriptSession.h"
#include "SessionCommand.h"

namespace iconqox {
namespace {

// One thing to store: a SetIconImage pair (accessor empty) or one accessor's picture.
struct Step {
  std::string accessor;
  std::string image, mask;  // mask only for a pair
};

// The members derived from the --from picture are stored first and the steps follow in
// command-line order, so a --member for the same accessor is assigned after the derived one.
struct MakeRequest {
  std::string out;
  bool dither = false;
  std::string from;  // --from PNG, stored before the steps
  std::vector<Step> steps;
};

// Turns the options into steps. For example, --image a.png --mask b.png --member
// Large8BitData=c.png gives two steps: an empty accessor with a.png and b.png, then Large8BitData
// with c.png and no mask. The pairing relies on args.options keeping the order given.
bool ParseMake(const std::vector<std::string>& rest, MakeRequest* request, std::string* error) {
  CommandArguments args;
  if (!ParseCommandArguments(rest, {{"--out", true}, {"--image", true}, {"--mask", true},
                                    {"--member", true}, {"--dither", false},
                                    {"--from", true}},
                             &args, error)) {
    return false;
  }
  if (!args.positional.empty()) {
    *error = "unexpected argument \"" + args.positional.front() + "\"";
    return false;
  }
  const std::string* out = args.Last("--out");
  if (out == nullptr || out->empty()) {
    *error = "--out is required (the icon file to write)";
    return false;
  }
  request->out = *out;
  bool pairOpen = false;  // an --image waits for its --mask
  for (const GivenOption& option : args.options) {
    // Any option other than --mask after an --image ends the parse, even a harmless --dither.
    // steps.back() is that image's step, because pairOpen is set only right after one is pushed.
    if (pairOpen && option.name != "--mask") {
      *error = "--image " + request->steps.back().image + " needs its --mask right after it";
      return false;
    }
    if (option.name == "--image") {
      request->steps.push_back({"", option.value, ""});
      pairOpen = true;
    } else if (option.name == "--mask") {
      if (!pairOpen) {
        *error = "--mask " + option.value + " comes without an --image before it";
        return false;
      }
      request->steps.back().mask = option.value;
      pairOpen = false;
    } else if (option.name == "--member") {
      // The name ends at the first equals sign, so a path may contain more: Large8BitData=a=b.png
      // names the file a=b.png. Without any sign the substr takes the whole text, and the npos
      // test refuses it; an empty path after the sign is refused too.
      const size_t equals = option.value.find('=');
      const std::string name = option.value.substr(0, equals);
      if (equals == std::string::npos || equals + 1 == option.value.size() ||
          !IsAccessorName(name)) {
        *error = "--member wants Name=PNG, Name a member accessor such as Large8BitData; not \"" +
                 option.value + "\"";
        return false;
      }
      request->steps.push_back({name, option.value.substr(equals + 1), ""});
    } else if (option.name == "--dither") {
      request->dither = true;
    } else if (option.name == "--from") {
      request->from = option.value;
    }
  }
  // The test inside the loop runs only when another option follows, so an --image given last has
  // to be caught here.
  if (pairOpen) {
    *error = "--image " + request->steps.back().image + " needs its --mask right after it";
    return false;
  }
  // --dither by itself isn't enough, as it stores no member.
  if (request->steps.empty() && request->from.empty()) {
    *error = "nothing to store: give --from PNG, --image PNG --mask PNG or --member Name=PNG";
    return false;
  }
  return true;
}

// Stores one step; false with a one-line reason. The report gets a line on success.
bool Store(ScriptSession& session, const host::Value& family, const Step& step,
           TextOut& report, std::string* error) {
  host::Value image, mask;
  // A pipe named as a picture would keep the tool waiting for a writer.
  if (!IsRegularFile(step.image, error) || !LoadPicture(step.image, &image, error)) return false;
  if (step.accessor.empty()) {
    if (!IsRegularFile(step.mask, error) || !LoadPicture(step.mask, &mask, error)) return false;
    const std::string call = "SetIconImage(" + step.image + ", " + step.mask + ")";
    host::CallResult stored = session.host().Call(family, "SetIconImage", {image, mask});
    if (!stored.ok) {
      *error = call + " failed: " + stored.error;
      return false;
    }
    const int32_t lastError = session.LastError(family);
    if (!stored.value.boolean()) {
      *error = call + " stored nothing (" + PictureSize(image) + " and " + PictureSize(mask) +
               ", LastError " + std::to_string(lastError) + ")";
      return false;
    }
    report << Padded{"SetIconImage", 20} << PictureSize(image) << "  " << step.image << ", "
           << step.mask << "\n";
    return true;
  }
  const std::string call = step.accessor + " = " + step.image;
  host::CallResult stored = session.host().Assign(family, step.accessor, image);
  if (!stored.ok) {
    *error = call + " failed: " + stored.error;
    return false;
  }
  const int32_t lastError = session.LastError(family);
  if (lastError != 0) {
    *error = call + " stored nothing (LastError " + std::to_string(lastError) + ")";
    return false;
  }
  report << Padded{step.accessor, 20} << PictureSize(image) << "  " << step.image << "\n";
  return true;
}

int RunMake(ScriptSession& session, const MakeRequest& request, TextOut& out,
            TextOut& err) {
  host::Value family;
  std::string error;
  if (!session.NewFamily(&family, &error) ||
      (request.dither && !session.SetBoolean(family, "Dither", true, &error))) {
    err << "iconqox make: " << error << "\n";
    return 1;
  }
  TextOut report;
  if (!request.from.empty() && !StoreDerivedMembers(session, family, request.from, report, &error)) {
    err << "iconqox make: " << error << "\n";
    return 1;
  }
  for (const Step& step : request.steps) {
    if (!Store(session, family, step, report, &error)) {
      err << "iconqox make: " << error << "\n";
      return 1;
    }
  }
  int32_t written = 0;
  if (!WriteWithWriteFile(session, family, request.out, &written, &error)) {
    err << "iconqox make: " << error << "\n";
    return 1;
  }
  out << report.str() << "wrote " << request.out << ": " << written << " bytes\n";
  return 0;
}

}  // namespace

int Make(const std::vector<std::string>& args, TextOut& out, TextOut& err) {
  HostOptions options;
  std::vector<std::string> rest;
  MakeRequest request;
  std::string error;
  if (!ParseHostOptions(args, &options, &rest, &error) || !ParseMake(rest, &request, &error)) {
    err << "iconqox make: " << error << "\n";
    return 2;
  }
  return RunInSession("make", options, err, [&](ScriptSession& session) {
    return RunMake(session, request, out, err);
  });
}

}  // namespace iconqox
