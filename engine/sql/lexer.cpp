/*
 * Splits statement text into tokens of four kinds: quoted texts, numbers, names (plain or as
 * :parameters) and symbols. Each token records the byte offset where it starts, for messages. The
 * list always closes with a token built from nothing but the end position, which the parser treats
 * as the end. DescribePosition turns such an offset into a line and column, and every lexical
 * error is raised at once as an EngineError.
 */
#include "engine/sql/lexer.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/error.h"

namespace lumi::sql {

namespace {

// Bytes from 0x80 up count as name characters, so UTF-8 letters stay inside one identifier.
bool IsNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsNameChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

// A character for a message: in quotes, or a control byte by its code, which
// would otherwise end or garble the message ("byte 0x00").
std::string ShowCharacter(unsigned char c) {
  if (c >= 0x20 && c != 0x7f) return "'" + std::string(1, static_cast<char>(c)) + "'";
  static const char kHex[] = "0123456789ABCDEF";
  // High nibble, then low nibble: 0x1B becomes "byte 0x1B".
  return std::string("byte 0x") + kHex[c >> 4] + kHex[c & 15];
}

}  // namespace

std::string DescribePosition(std::string_view text, int position) {
  int line = 1;
  int column = 1;
  for (int i = 0; i < position && i < static_cast<int>(text.size()); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::vector<Token> Tokenize(std::string_view text) {
  std::vector<Token> out;
  size_t i = 0;
  const size_t n = text.size();
  while (true) {
    while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    Token t;
    t.position = static_cast<int>(i);
    if (i >= n) {
      out.push_back(t);
      return out;
    }
    const unsigned char c = text[i];
    // Single and double quotes both open a text, which is closed only by the same quote.
    if (c == '\'' || c == '"') {
      t.kind = TokenKind::kString;
      t.quote = static_cast<char>(c);
      ++i;
      while (true) {
        if (i >= n) {
          throw EngineError("Unterminated text literal starting at " +
                            DescribePosition(text, t.position));
        }
        if (text[i] == static_cast<char>(c)) {
          // A doubled quote stands for one quote character: 'it''s' yields it's.
          if (i + 1 < n && text[i + 1] == static_cast<char>(c)) {
            t.text.push_back(static_cast<char>(c));
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        // NUL bytes are refused inside texts.
        if (text[i] == '\0') {
          throw EngineError("A text may not hold a NUL byte (" + DescribePosition(text, i) + ")");
        }
        t.text.push_back(text[i++]);
      }
    } else if (std::isdigit(c) ||
               (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
      t.kind = TokenKind::kNumber;
      size_t start = i;
      while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
      // The fraction is optional, so "1." and ".5" are both numbers; the leading-dot form passed
      // the test above only when a digit follows.
      if (i < n && text[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
      }
      if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
        // The exponent is taken only when digits follow it. "2e" lexes as 2 followed by the
        // identifier e, and "2e+" as 2, e and +.
        if (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) {
          i = j;
          while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        }
      }
      t.text = std::string(text.substr(start, i - start));
      // A literal such as 1e999 overflows strtod to infinity and is refused here, so later
      // conversions see finite text only.
      if (!std::isfinite(std::strtod(t.text.c_str(), nullptr))) {
        throw EngineError("Number out of range: " + t.text + " at " +
                          DescribePosition(text, t.position));
      }
    } else if (IsNameStart(c)) {
      t.kind = TokenKind::kIdentifier;
      size_t start = i;
      while (i < n && IsNameChar(static_cast<unsigned char>(text[i]))) ++i;
      t.text = std::string(text.substr(start, i - start));
    } else if (c == ':' && i + 1 < n && IsNameStart(static_cast<unsigned char>(text[i + 1]))) {
      t.kind = TokenKind::kParam;
      // The colon is skipped, so the parameter's text holds the name alone.
      size_t start = ++i;
      while (i < n && IsNameChar(static_cast<unsigned char>(text[i]))) ++i;
      t.text = std::string(text.substr(start, i - start));
    } else {
      t.kind = TokenKind::kSymbol;
      std::string_view two = text.substr(i, 2);
      // Two-character operators are tried first, so "<=" is one token rather than '<' and '='.
      if (two == "<>" || two == "<=" || two == ">=" || two == "!=" || two == "||") {
        t.text = std::string(two);
        i += 2;
      } else if (std::string_view("=<>+-*/(),.;").find(static_cast<char>(c)) !=
                 std::string_view::npos) {
        t.text = std::string(1, static_cast<char>(c));
        ++i;
      } else {
        // The message points at the token's start, which here is the offending byte itself.
        throw EngineError("Unexpected character " + ShowCharacter(c) + " at " +
                          DescribePosition(text, t.position));
      }
    }
    out.push_back(std::move(t));
  }
}

}  // namespace lumi::sql
