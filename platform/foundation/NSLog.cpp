// NSLog: printf's conversions plus %@, one line on standard error and one system log message.
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation.h"

namespace {

// Holds the messages without the date prefix and without the final newline.
struct Log {
  std::mutex lock;
  std::vector<std::string> messages;
};

// Never destroyed, so code running in static destructors can still log.
Log& TheLog() {
  static auto* log = new Log;
  return *log;
}

// One conversion other than %@: its flags, width, precision and length modifiers are handed to
// snprintf with the argument of the type they call for.
void AppendConversion(const std::string& spec, char conversion, const std::string& length,
                      va_list* args, std::string* out) {
  char buffer[512];
  int written = 0;
  const char* format = spec.c_str();
  switch (conversion) {
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c':
      // The type read from the argument list must match the length modifier, or later arguments
      // would be read from the wrong place. The modifiers h and hh fall to the int branch, since
      // such arguments are promoted to int.
      if (length == "ll" || length == "q") {
        written = std::snprintf(buffer, sizeof buffer, format, va_arg(*args, long long));
      } else if (length == "l" || length == "z" || length == "t" || length == "j") {
        written = std::snprintf(buffer, sizeof buffer, format, va_arg(*args, long));
      } else {
        written = std::snprintf(buffer, sizeof buffer, format, va_arg(*args, int));
      }
      break;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
      written = std::snprintf(buffer, sizeof buffer, format, va_arg(*args, double));
      break;
    case 's': {
      const char* text = va_arg(*args, const char*);
      // Passing null to %s is undefined in printf, so a readable text replaces it.
      if (text == nullptr) text = "(null)";
      if (spec.size() == 2) {  // plain %s: no width or precision, any length
        out->append(text);
        return;
      }
      written = std::snprintf(buffer, sizeof buffer, format, text);
      break;
    }
    case 'p':
      written = std::snprintf(buffer, sizeof buffer, format, va_arg(*args, void*));
      break;
    // No argument is consumed here, so the next conversion reads the one that follows in the list.
    default:  // not a conversion: kept as written
      out->append(spec);
      return;
  }
  // snprintf returns the length it wanted, not what it stored: a result of 600 appends the 511
  // bytes that fit. A negative result appends nothing.
  if (written > 0) out->append(buffer, std::min<size_t>(size_t(written), sizeof buffer - 1));
}

// The list is passed by pointer so that arguments taken in AppendConversion also advance it here.
std::string Format(const char* format, va_list* args) {
  std::string out;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      ++p;
      continue;
    }
    if (p[1] == '@') {
      NSObject* object = va_arg(*args, NSObject*);
      out += object ? object->description() : "(null)";
      ++p;
      continue;
    }
    // Splits a conversion into parts: "%-5.2ld" gives spec "%-5.2", length "l" and conversion 'd',
    // joined again for snprintf.
    std::string spec = "%";
    // strchr also matches the terminating zero, so both scans test for the end of the string
    // first.
    const char* q = p + 1;
    while (*q != '\0' && std::strchr("-+ #0123456789.", *q) != nullptr) spec += *q++;
    std::string length;
    while (*q != '\0' && std::strchr("hlqzjtL", *q) != nullptr) length += *q++;
    if (*q == '\0') {  // a lone % at the end
      out += spec + length;
      break;
    }
    AppendConversion(spec + length + *q, *q, length, args, &out);
    // Leaves p on the conversion letter; the loop's own step moves past it.
    p = q;
  }
  return out;
}

// Builds local date and time, program name and process id. The date stays empty if the local time
// cannot be found.
std::string Prefix() {
  char date[64] = "";
  std::time_t now = std::time(nullptr);
  std::tm local;
  if (localtime_r(&now, &local) != nullptr) {
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
  }
  char prefix[160];
  std::snprintf(prefix, sizeof prefix, "%s %s[%d] ", date, program_invocation_short_name,
                static_cast<int>(getpid()));
  return prefix;
}

}  // namespace

extern "C" void NSLog(const char* format, ...) {
  if (format == nullptr) return;
  va_list args;
  va_start(args, format);
  std::string message = Format(format, &args);
  va_end(args);
  // One trailing newline is dropped because the line adds its own.
  if (!message.empty() && message.back() == '\n') message.pop_back();
  std::string line = Prefix() + message + "\n";
  {
    // The lock covers only the kept list; writing to standard error and the system log happens
    // after it is released.
    Log& log = TheLog();
    std::lock_guard<std::mutex> guard(log.lock);
    log.messages.push_back(message);
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  // The message goes in as an argument, never as the format, so percent signs in it are not
  // interpreted again.
  syslog(LOG_USER | LOG_NOTICE, "%s", message.c_str());
}

namespace platform {

const std::vector<std::string>& NSLogMessages() { return TheLog().messages; }

void ClearNSLogMessages() {
  Log& log = TheLog();
  std::lock_guard<std::mutex> guard(log.lock);
  log.messages.clear();
}

}  // namespace platform
