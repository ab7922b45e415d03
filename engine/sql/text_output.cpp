/*
 * Renders one value as one field of tab-separated output through the formatters of values.h, and
 * escapes text so that it cannot break a line or a field.
 */
#include "engine/sql/text_output.h"

#include "engine/sql/values.h"

namespace lumi::sql {

std::string FormatForTsv(const dbf::Value& v, int width, int decimals,
                         std::string_view date_format) {
  switch (v.kind()) {
    case dbf::ValueKind::kNull:
      return "";
    case dbf::ValueKind::kNumber:
      return width > 0 ? FormatFixed(v.number(), decimals) : FormatNumber(v.number());
    case dbf::ValueKind::kDate:
      return FormatDate(v.date(), date_format);
    case dbf::ValueKind::kLogical:
      return v.logical() ? "TRUE" : "FALSE";
    case dbf::ValueKind::kText:
      break;
  }
  return EscapeForLine(v.text());
}

std::string EscapeForLine(std::string_view text) {
  // These are the hex digits for \xNN, high nibble first, so byte 0x1b gives "\x1b".
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        // Control bytes without a named escape, and DEL, become \xNN. Bytes 0x80 and up pass
        // unchanged, which keeps UTF-8 text intact.
        if (u < 0x20 || u == 0x7f) {
          out += "\\x";
          out.push_back(kHex[u >> 4]);
          out.push_back(kHex[u & 15]);
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

}  // namespace lumi::sql
