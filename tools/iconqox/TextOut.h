// The tool's text output: reports and errors without C++ streams, whose set-up (locale and
// stream objects) costs a short run more than the little formatting the tool needs.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace iconqox {

// text, then spaces up to width (a column of a report).
struct Padded {
  std::string_view text;
  size_t width;
};
// Spaces up to width, then text (a column of numbers).
struct RightAligned {
  std::string_view text;
  size_t width;
};

// Collects text for str(), or, made on a stdio stream, hands every piece to it at once, so
// that stdout keeps stdio's buffering and stderr writes as soon as it is given text.
class TextOut {
 public:
  TextOut() = default;
  explicit TextOut(std::FILE* to) : to_(to) {}
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  TextOut& operator<<(const char* text) { return Put(text, std::char_traits<char>::length(text)); }
  TextOut& operator<<(const std::string& text) { return Put(text.data(), text.size()); }
  TextOut& operator<<(char c) { return Put(&c, 1); }
  TextOut& operator<<(int n);
  TextOut& operator<<(unsigned n);
  TextOut& operator<<(long n);
  TextOut& operator<<(unsigned long n);
  TextOut& operator<<(long long n);
  TextOut& operator<<(unsigned long long n);
  TextOut& operator<<(Padded column);
  TextOut& operator<<(RightAligned column);
  // Bytes would print as characters and fractions need a format chosen for them: say which.
  TextOut& operator<<(signed char) = delete;
  TextOut& operator<<(unsigned char) = delete;
  TextOut& operator<<(double) = delete;

  // What was collected; empty for one made on a stdio stream.
  const std::string& str() const { return text_; }
  // Hands what stdio holds of a stdio stream to the system.
  void Flush();

 private:
  template <class Integer>
  TextOut& Number(Integer n);
  TextOut& Put(const char* text, size_t length);
  TextOut& Spaces(size_t count);

  std::FILE* to_ = nullptr;
  std::string text_;
};

}  // namespace iconqox
