/*
 * Builds a JSON string in one pass over the bytes. JsonString escapes the ASCII cases itself and
 * asks Utf8Length about the rest: a valid sequence is copied whole, while an answer of 0 replaces
 * one byte and resumes at the next. Each turn moves on by at least one byte, so the pass ends on
 * any input.
 */
#include "cli/json.h"

#include <cstdint>
#include <cstdio>

namespace cli {
namespace {

// The length of the valid UTF-8 sequence at `at`, or 0 when none starts there.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return std::uint8_t(text[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t length;
  std::uint32_t low = 0;  // the smallest code point of the length: shorter forms are invalid
  if (lead < 0x80) return 1;
  // C0 and C1 could only begin overlong forms, so the range starts at C2 and `low` can stay 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  // Keeps the lead's payload bits: for E2 82 AC the mask is 0x0F, leaving 2, and the two following
  // bytes make it 0x82, then 0x20AC.
  std::uint32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(at + i) & 0x3F);
  }
  if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
      ++i;
    } else if (std::uint8_t(c) < 0x20) {
      char escaped[7];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(std::uint8_t(c)));
      out += escaped;
      ++i;
    } else if (const std::size_t length = Utf8Length(text, i); length != 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += "\\ufffd";
      ++i;
    }
  }
  out += '"';
  return out;
}

}  // namespace cli
