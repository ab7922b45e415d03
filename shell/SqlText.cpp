/*
 * Turns typed text into pieces of SQL. Curata trims the ends and collapses runs of blanks.
 * FALStrToSQL and Quoted wrap text in double quotes with inner quotes doubled. LikeLiteral shields
 * pattern characters, and PuneAnd joins bracketed conditions.
 */
#include "shell/SqlText.h"

#include "shell/Formats.h"

namespace SqlText {
namespace {

// Without blanks and control characters (everything up to " ") at either end.
QString Trim(const QString& s) {
  // Any character at or below the blank, tabs and line breaks included, is cut at either end; a
  // string made only of such characters gives an empty one.
  qsizetype begin = 0, end = s.size();
  while (begin < end && s[begin] <= QChar(' ')) ++begin;
  while (end > begin && s[end - 1] <= QChar(' ')) --end;
  return s.mid(begin, end - begin);
}

}  // namespace

QString Curata(const QString& s) {
  const QString t = Trim(s);
  QString out;
  out.reserve(t.size());
  // Only the blank itself collapses: two tabs inside stay two tabs.
  for (const QChar c : t)
    if (!(c == ' ' && out.endsWith(' '))) out += c;
  return out;
}

QString FALStrToSQL(const QString& s) {
  const QString c = Curata(s);
  // "  " cleans to empty and gives NULL, not an empty quoted literal.
  return c.isEmpty() ? QStringLiteral("NULL") : Quoted(c);
}

QString FALNumar(const QString& s) {
  double v = 0;
  return Formats::TryStrToFloat(s, v) ? Formats::FormatFloat(Formats::kQuantity, v)
                                      : QStringLiteral("0.00");
}

QString PuneAnd(const QString& s) {
  QString t = Trim(s);
  // Only brackets that touch are joined: "(A) (B)" keeps its blank and stays as it is.
  t.replace(")(", ") AND (");
  return t;
}

QString Escape(const QString& s, QChar quote) {
  QString out = s;
  return out.replace(quote, QString(2, quote));
}

QString Quoted(const QString& s) { return '"' + Escape(s) + '"'; }

QString LikeLiteral(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (const QChar c : s) {
    // The backslash is shielded too, so it stays literal under ESCAPE "\".
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace SqlText
