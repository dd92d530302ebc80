#include "TextOut.h"

#include <charconv>

namespace iconqox {

TextOut& TextOut::Put(const char* text, size_t length) {
  if (to_ == nullptr) {
    text_.append(text, length);
  } else if (length != 0) {
    std::fwrite(text, 1, length, to_);
  }
  return *this;
}

template <class Integer>
TextOut& TextOut::Number(Integer n) {
  char digits[24];  // a 64-bit number with its sign
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, n);
  return Put(digits, size_t(end.ptr - digits));
}

TextOut& TextOut::operator<<(int n) { return Number(n); }
TextOut& TextOut::operator<<(unsigned n) { return Number(n); }
TextOut& TextOut::operator<<(long n) { return Number(n); }
TextOut& TextOut::operator<<(unsigned long n) { return Number(n); }
TextOut& TextOut::operator<<(long long n) { return Number(n); }
TextOut& TextOut::operator<<(unsigned long long n) { return Number(n); }

TextOut& TextOut::Spaces(size_t count) {
  const std::string spaces(count, ' ');
  return Put(spaces.data(), spaces.size());
}

TextOut& TextOut::operator<<(Padded column) {
  Put(column.text.data(), column.text.size());
  return column.text.size() < column.width ? Spaces(column.width - column.text.size()) : *this;
}

TextOut& TextOut::operator<<(RightAligned column) {
  if (column.text.size() < column.width) Spaces(column.width - column.text.size());
  return Put(column.text.data(), column.text.size());
}

void TextOut::Flush() {
  if (to_ != nullptr) std::fflush(to_);
}

}  // namespace iconqox
