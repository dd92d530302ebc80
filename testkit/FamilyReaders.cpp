/*
 * Runs a fixed series of reads on one family filled from the given bytes and records how each
 * went. ReadEveryWay makes the family, assigns Data, then calls the member accessors, the
 * width-based readers and GetIconImage in that order, and closes the family last. Answer turns
 * each call's result into a record.
 */
#include "testkit/FamilyReaders.h"

#include "testkit/FamilyBuilding.h"

namespace testsupport {
namespace {

const int32_t kWidths[] = {16, 32, 128};
const int32_t kAlphaSizes[] = {16, 32, 256};

ReaderAnswer Answer(host::Host& host, const host::Value& family, const std::string& reader,
                    const host::CallResult& result, bool answered) {
  ReaderAnswer answer;
  answer.reader = reader;
  answer.callOk = result.ok;
  answer.error = result.error;
  answer.answered = answered;
  answer.raised = result.exception.has_value();
  // LastError is itself a host read, so Answer has to run before the next reader is called, or the
  // value would belong to another call.
  answer.lastError = LastError(host, family);
  return answer;
}

}  // namespace

const std::vector<std::string>& MemberAccessorNames() {
  // Built on first use and kept for the rest of the process, so the returned reference stays
  // valid.
  static const std::vector<std::string> names = {
      "Thumbnail32BitData", "Thumbnail8BitMask", "Huge1BitMask",   "Huge1BitData",
      "Huge4BitData",       "Huge8BitData",      "Huge32BitData",  "Huge8BitMask",
      "Large1BitMask",      "Large1BitData",     "Large4BitData",  "Large8BitData",
      "Large32BitData",     "Large8BitMask",     "Small1BitMask",  "Small1BitData",
      "Small4BitData",      "Small8BitData",     "Small32BitData", "Small8BitMask"};
  return names;
}

std::vector<ReaderAnswer> ReadEveryWay(host::Host& host, const std::string& bytes) {
  std::vector<ReaderAnswer> answers;
  host::Value family = NewFamily(host);
  if (family.isNil()) return answers;
  // The outcome is not examined: the readers run even on bytes the family does not accept.
  host.Assign(family, "Data", host::Value::String(bytes, host::kEncodingRaw));
  for (const std::string& name : MemberAccessorNames()) {
    host::CallResult got = host.Call(family, name);
    answers.push_back(Answer(host, family, name, got, !got.value.isNil()));
  }
  for (int32_t width : kWidths) {
    for (const char* reader : {"Icon", "IconMask", "IconImage"}) {
      host::CallResult got = host.Call(family, reader, {host::Int(width)});
      answers.push_back(Answer(host, family, std::string(reader) + "(" + std::to_string(width) + ")",
                               got, !got.value.isNil()));
    }
  }
  for (int32_t size : kAlphaSizes) {
    // Declared inside the loop so that each size starts with fresh values and lets go of its
    // picture and mask before the next.
    host::Value picture, mask;
    host::CallResult got =
        host.Call(family, "GetIconImage", {host::Int(size), host::Ref(picture), host::Ref(mask)});
    // The boolean is read only after a successful call; otherwise the size counts as unanswered.
    bool answered = got.ok && got.value.boolean();
    answers.push_back(
        Answer(host, family, "GetIconImage(" + std::to_string(size) + ")", got, answered));
  }
  host.Call(family, "Close");
  return answers;
}

}  // namespace testsupport
