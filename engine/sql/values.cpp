/*
 * Converts values to and from text, compares them, and fits them to dBase field types for the SQL
 * engine. Dates go through a short format pattern with an ISO fallback, and numbers are written in
 * their shortest or in fixed form. LIKE matching steps over whole UTF-8 characters. ParseDate is
 * shared by CompareValues and ConvertForField, so a text that compares against a date is read
 * exactly as it would be when stored in a date field. TrimRight drops trailing spaces and NULs,
 * which makes padded and unpadded texts compare equal.
 */
#include "engine/sql/values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/error.h"

namespace lumi::sql {

namespace {

// Reads at most max_digits decimal digits at i into out, moving i past them, and is true when at
// least min_digits were read. i moves even on a false return, so callers give up on the parse
// rather than retry. Example: "2026-" with 4,4 gives out 2026 and leaves i on the '-'.
bool ReadDigits(std::string_view text, size_t& i, int min_digits, int max_digits, int& out) {
  int n = 0;
  out = 0;
  while (i < text.size() && n < max_digits && text[i] >= '0' && text[i] <= '9') {
    out = out * 10 + (text[i] - '0');
    ++i;
    ++n;
  }
  return n >= min_digits;
}

// Drops leading spaces and tabs, then trailing spaces and NULs through TrimRight. A trailing tab
// stays.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return TrimRight(s);
}

// Used by ParseDate when the format does not fit. It needs exactly four year digits, one or two
// for month and day, hyphens between them and nothing after. So "2026-2-1" is read, but "26-02-01"
// and "2026-02-01x" are not.
std::optional<dbf::Date> ParseIso(std::string_view t) {
  size_t i = 0;
  dbf::Date d;
  if (!ReadDigits(t, i, 4, 4, d.year) || i >= t.size() || t[i++] != '-') return std::nullopt;
  if (!ReadDigits(t, i, 1, 2, d.month) || i >= t.size() || t[i++] != '-') return std::nullopt;
  if (!ReadDigits(t, i, 1, 2, d.day) || i != t.size()) return std::nullopt;
  if (!d.IsValid()) return std::nullopt;
  return d;
}

}  // namespace

// Only trailing spaces and NULs go; leading blanks stay. So "ab  " and "ab" compare equal.
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// Only looks for a 'd', an 'M' and "yy" anywhere in the format, without checking their order or
// repeats. So "dd.MM.yy" passes and "d/M/y" throws.
void CheckDateFormat(std::string_view f) {
  bool day = f.find('d') != std::string_view::npos;
  bool month = f.find('M') != std::string_view::npos;
  bool year = f.find("yy") != std::string_view::npos;
  if (!day || !month || !year) {
    throw EngineError("Invalid date format \"" + std::string(f) +
                      "\": it needs a day (dd), a month (MM) and a year (yyyy)");
  }
}

// Walks the format and the trimmed text together. Each run of d or M reads one or two digits, a
// run of y reads two or four, and any other format character must equal the next text character. A
// run of three or more d or M fails. If the walk fails, leaves text over or gives an invalid date,
// the text is tried as ISO. Example with "dd.MM.yyyy": "1.2.26" gives day 1, month 2, year 2026.
std::optional<dbf::Date> ParseDate(std::string_view text, std::string_view format) {
  std::string_view t = Trim(text);
  dbf::Date d;
  size_t i = 0;
  size_t f = 0;
  bool ok = true;
  while (f < format.size() && ok) {
    auto run = [&](char c) {
      size_t n = 0;
      while (f + n < format.size() && format[f + n] == c) ++n;
      return n;
    };
    char c = format[f];
    if (c == 'd' || c == 'M') {
      size_t n = run(c);
      if (n > 2) {
        ok = false;
        break;
      }
      f += n;
      ok = ReadDigits(t, i, 1, 2, c == 'd' ? d.day : d.month);
    } else if (c == 'y') {
      size_t n = run(c);
      f += n;
      size_t start = i;
      ok = ReadDigits(t, i, 2, 4, d.year);
      // Two-digit years pivot at 50: 49 becomes 2049 and 50 becomes 1950. A four-digit year is
      // kept as read.
      if (ok && i - start == 2) d.year += d.year < 50 ? 2000 : 1900;
      // ReadDigits accepts anywhere from two to four digits, so a three-digit year has to be
      // refused here.
      if (ok && i - start == 3) ok = false;
    } else {
      // i moves on even after a mismatch, but ok turns false and ends the loop.
      ok = i < t.size() && t[i] == c;
      ++i;
      ++f;
    }
  }
  if (ok && i == t.size() && d.IsValid()) return d;
  return ParseIso(t);
}

// Writes each run of one format character in turn. A run of d or M of two or more is zero-padded
// to two digits. A run of y of four or more gives the full year, and a shorter one its last two
// digits. Any other character is copied as often as it repeats. Example: 1 Feb 2026 with "d.MM.yy"
// gives "1.02.26".
std::string FormatDate(const dbf::Date& d, std::string_view format) {
  std::string out;
  size_t f = 0;
  char buf[16];
  while (f < format.size()) {
    char c = format[f];
    size_t n = 0;
    while (f + n < format.size() && format[f + n] == c) ++n;
    if (c == 'd' || c == 'M') {
      int v = c == 'd' ? d.day : d.month;
      std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", v);
      out += buf;
    } else if (c == 'y') {
      std::snprintf(buf, sizeof buf, n >= 4 ? "%04d" : "%02d", n >= 4 ? d.year : d.year % 100);
      out += buf;
    } else {
      out.append(n, c);
    }
    f += n;
  }
  return out;
}

std::string FormatNumber(double d) {
  // Besides plain zero, this also catches -0.0, which %.15g would print as "-0".
  if (d == 0) return "0";
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.15g", d);
  if (!std::strchr(buf, 'e')) return buf;
  // Small or large magnitudes: write all the digits out.
  int exponent = static_cast<int>(std::floor(std::log10(std::fabs(d))));
  // The decimal count is capped at 60. Large magnitudes get no decimals, since every digit left of
  // the point is printed anyway.
  int decimals = exponent < 0 ? std::min(14 - exponent, 60) : 0;
  std::snprintf(buf, sizeof buf, "%.*f", decimals, d);
  std::string s = buf;
  // Zeros are stripped only after a point, so a large integer such as "100000000000000000000"
  // keeps its trailing zeros.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

// A result made only of a minus sign, zeros and a point loses its minus. Example: -0.001 with 2
// decimals prints "-0.00" and is returned as "0.00".
std::string FormatFixed(double d, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, d);
  std::string s = buf;
  if (s == "-0" || (s.rfind("-0.", 0) == 0 && s.find_first_not_of("-0.") == std::string::npos)) {
    s.erase(0, 1);
  }
  return s;
}

// strtod must consume the whole trimmed text. A result outside the double range, such as "1e400",
// comes back infinite and is refused.
std::optional<double> ParseNumber(std::string_view text) {
  std::string_view t = Trim(text);
  if (t.empty()) return std::nullopt;
  std::string s(t);
  // Only plain decimal numbers: no hex, no inf/nan.
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) {
      return std::nullopt;
    }
  }
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

// Only a to z change, so the bytes of non-ASCII UTF-8 characters pass through untouched.
std::string ToUpper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

const char* KindName(dbf::ValueKind k) {
  switch (k) {
    case dbf::ValueKind::kNull:
      return "NULL";
    case dbf::ValueKind::kText:
      return "text";
    case dbf::ValueKind::kNumber:
      return "number";
    case dbf::ValueKind::kDate:
      return "date";
    case dbf::ValueKind::kLogical:
      return "logical";
  }
  // Reached for a kind value outside the five listed cases.
  return "value";
}

// Returns exactly -1, 0 or 1. Two numbers compare directly first; then NULL against anything, with
// NULL first and two NULLs equal; then values of the same kind; then a text against a date; any
// other mix throws. Texts compare byte by byte after TrimRight, so "ab " equals "ab" and "AB"
// sorts before "ab".
int CompareValues(const dbf::Value& a, const dbf::Value& b, std::string_view date_format) {
  using K = dbf::ValueKind;
  if (a.kind() == K::kNumber && b.kind() == K::kNumber) {
    double x = a.number(), y = b.number();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (a.is_null() || b.is_null()) return a.is_null() == b.is_null() ? 0 : (a.is_null() ? -1 : 1);
  K ka = a.kind();
  K kb = b.kind();
  if (ka == kb) {
    switch (ka) {
      case K::kNumber: {
        double x = a.number();
        double y = b.number();
        return x < y ? -1 : (x > y ? 1 : 0);
      }
      case K::kText: {
        int c = TrimRight(a.text()).compare(TrimRight(b.text()));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
      }
      case K::kDate: {
        auto c = a.date() <=> b.date();
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
      }
      case K::kLogical:
        // false sorts before true, and the difference is always -1, 0 or 1.
        return static_cast<int>(a.logical()) - static_cast<int>(b.logical());
      case K::kNull:
        return 0;
    }
  }
  if ((ka == K::kDate && kb == K::kText) || (ka == K::kText && kb == K::kDate)) {
    const dbf::Value& t = ka == K::kText ? a : b;
    auto d = ParseDate(t.text(), date_format);
    if (!d) {
      // A blank text is no date and sorts before the date, as a NULL would.
      if (TrimRight(t.text()).empty()) return ka == K::kText ? -1 : 1;  // blank: no date
      throw EngineError("'" + t.text() + "' is not a valid date (format " +
                        std::string(date_format) + ")");
    }
    dbf::Value dv = dbf::Value::FromDate(*d);
    // The parsed text becomes a date value and the comparison is redone with a and b kept in their
    // places, so the sign stays right.
    return ka == K::kDate ? CompareValues(a, dv, date_format) : CompareValues(dv, b, date_format);
  }
  throw EngineError(std::string("Type mismatch: cannot compare ") + KindName(ka) + " " +
                    ToDebugString(a) + " with " + KindName(kb) + " " + ToDebugString(b));
}

// The length is decided by the lead byte alone: 0xF0 and up gives 4, 0xE0 and up 3, 0xC0 and up 2,
// anything else 1. So a stray continuation byte counts as one character. The result is clipped to
// what is left, e.g. lead 0xE2 with two bytes left gives 2. i must be below s.size().
size_t CharLength(std::string_view s, size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return std::min(n, s.size() - i);
}

namespace {

// One element of a LIKE pattern: %, _, or a character that stands for
// itself (p[at, at + length)); `next` is where the following one starts.
struct LikeToken {
  enum Kind { kAny, kOne, kChar } kind;
  size_t at, length, next;
};

// The escape is checked before % and _. So with escape "\\", the pattern "\\%" yields one kChar at
// the '%', taken whole by its UTF-8 length.
LikeToken LikeTokenAt(std::string_view p, size_t pi, std::string_view escape) {
  if (!escape.empty() && p.compare(pi, escape.size(), escape) == 0) {
    const size_t at = pi + escape.size();
    const size_t n = CharLength(p, at);  // the pattern was checked not to end here
    return {LikeToken::kChar, at, n, at + n};
  }
  if (p[pi] == '%') return {LikeToken::kAny, pi, 1, pi + 1};
  if (p[pi] == '_') return {LikeToken::kOne, pi, 1, pi + 1};
  const size_t n = CharLength(p, pi);
  return {LikeToken::kChar, pi, n, pi + n};
}

}  // namespace

bool Like(std::string_view v, std::string_view p, std::string_view escape) {
  // This pass checks the whole pattern before any matching, so a pattern ending in its escape
  // throws even for an empty value.
  if (!escape.empty()) {
    for (size_t pi = 0; pi < p.size();) {
      if (p.compare(pi, escape.size(), escape) != 0) {
        pi += CharLength(p, pi);
        continue;
      }
      pi += escape.size();
      if (pi >= p.size()) {
        throw EngineError("The LIKE pattern \"" + std::string(p) + "\" ends with its escape " +
                          std::string(escape) + ", which must come before a character");
      }
      pi += CharLength(p, pi);
    }
  }
  // Iterative matcher with backtracking on the last %; _ and every step back
  // move by whole characters.
  size_t vi = 0, pi = 0, star = std::string_view::npos, mark = 0;
  // star is the pattern position after the last % seen, and mark is where in the value that %
  // currently stops. On a mismatch the % absorbs one more character and matching restarts there.
  // Example: "abc" LIKE "a%c": 'a' matches, % sets star 2 and mark 1, 'c' fails on 'b', mark moves
  // to 2, and 'c' matches 'c'.
  while (vi < v.size()) {
    const bool more = pi < p.size();
    // Past the pattern's end a placeholder token is used. Every branch below first checks more, so
    // only the backtrack or the false return can follow.
    const LikeToken t = more ? LikeTokenAt(p, pi, escape) : LikeToken{LikeToken::kAny, pi, 0, pi};
    if (more && t.kind == LikeToken::kOne) {
      vi += CharLength(v, vi);
      pi = t.next;
    } else if (more && t.kind == LikeToken::kChar && v.compare(vi, t.length, p.substr(t.at, t.length)) == 0) {
      vi += t.length;
      pi = t.next;
    } else if (more && t.kind == LikeToken::kAny) {
      star = t.next;
      mark = vi;
      pi = t.next;
    } else if (star != std::string_view::npos) {
      mark += CharLength(v, mark);
      vi = mark;
      pi = star;
    } else {
      return false;
    }
  }
  // With the value used up, the rest of the pattern matches only if it is all %. So "ab" LIKE
  // "ab%%" is true and "ab" LIKE "ab_" is false.
  while (pi < p.size()) {
    const LikeToken t = LikeTokenAt(p, pi, escape);
    if (t.kind != LikeToken::kAny) return false;
    pi = t.next;
  }
  return true;
}

// NULL passes for any field type, and a type letter not listed passes the value unchanged. D
// accepts a date, or a text read with ParseDate, where a blank text becomes NULL. C and M need
// text without an embedded NUL, N and F need a number, and L needs a logical. There is no
// conversion between numbers and texts.
dbf::Value ConvertForField(const dbf::Value& v, char type, const std::string& field,
                           std::string_view date_format) {
  using K = dbf::ValueKind;
  if (v.is_null()) return v;
  K k = v.kind();
  // mismatch always throws. Its dbf::Value return type only lets the switch write return
  // mismatch(...).
  auto mismatch = [&](const char* wanted) -> dbf::Value {
    throw EngineError(std::string("Type mismatch: field ") + field + " takes " + wanted +
                      ", not the " + KindName(k) + " " + ToDebugString(v));
  };
  switch (type) {
    case 'C':
    case 'M':
      if (k != K::kText) return mismatch("text");
      if (v.text().find('\0') != std::string::npos) {
        throw EngineError("Field " + field + " may not hold a NUL byte");
      }
      return v;
    case 'N':
    case 'F':
      if (k == K::kNumber) return v;
      return mismatch("a number");
    case 'D':
      if (k == K::kDate) return v;
      if (k == K::kText) {
        if (TrimRight(v.text()).empty()) return dbf::Value();
        auto d = ParseDate(v.text(), date_format);
        if (!d) {
          throw EngineError("'" + v.text() + "' is not a valid date for field " + field +
                            " (format " + std::string(date_format) + ")");
        }
        return dbf::Value::FromDate(*d);
      }
      return mismatch("a date");
    case 'L':
      if (k == K::kLogical) return v;
      return mismatch("TRUE or FALSE");
    default:
      return v;
  }
}

}  // namespace lumi::sql
