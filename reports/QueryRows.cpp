/*
 * Gives a report the cells at the cursor's row by field name, as text or as numbers, caching each
 * field's column index.
 */
#include "reports/QueryRows.h"

#include <QDate>
#include <QString>

#include "shell/Formats.h"

lumi::dbf::Value QueryRows::Cell(std::string_view field) const {
  auto it = columns_.find(field);
  // The index is looked up once per field; the transparent comparator lets a string_view be found
  // without building a string.
  if (it == columns_.end()) {
    // FieldByName reports a field the query lacks.
    it = columns_.emplace(std::string(field), query_.FieldByName(std::string(field)).Index()).first;
  }
  return query_.Cell(row_, it->second);
}

std::string QueryRows::Text(std::string_view field) const {
  const lumi::dbf::Value v = Cell(field);
  switch (v.kind()) {
    case lumi::dbf::ValueKind::kNull:
      return {};
    case lumi::dbf::ValueKind::kText:
      return v.text();
    case lumi::dbf::ValueKind::kNumber:
      return Formats::FloatToStr(v.number()).toStdString();
    case lumi::dbf::ValueKind::kDate: {
      const lumi::dbf::Date d = v.date();
      return Formats::DateNumeric(QDate(d.year, d.month, d.day)).toStdString();
    }
    case lumi::dbf::ValueKind::kLogical:
      // Logical values print as "True" or "False".
      return v.logical() ? "True" : "False";
  }
  return {};
}

std::optional<double> QueryRows::Number(std::string_view field) const {
  const lumi::dbf::Value v = Cell(field);
  // Text counts as a number only when TryStrToFloat accepts it; nulls, dates and logicals give
  // nullopt.
  if (v.kind() == lumi::dbf::ValueKind::kNumber) return v.number();
  double n = 0;
  if (v.kind() == lumi::dbf::ValueKind::kText &&
      Formats::TryStrToFloat(QString::fromStdString(v.text()), n))
    return n;
  return std::nullopt;
}
