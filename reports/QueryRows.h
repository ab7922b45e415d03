// A query's rows as a report reads them: by position, through the query's
// cells, so that printing a list never moves the list's current row (nor the
// grid that shows it) and runs none of its after-scroll work.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/query.h"
#include "printing/row_cursor.h"

class QueryRows : public lumi::print::RowCursor {
 public:
  // The query must stay open, and keep its rows, while the report reads it.
  explicit QueryRows(lumi::TQuery& query) : query_(query) {}

  void First() override { row_ = 0; }
  void Next() override { ++row_; }
  bool Eof() const override { return row_ >= query_.RecordCount(); }
  // Numbers in their shortest form, dates as dd.MM.yyyy; "" for no value.
  std::string Text(std::string_view field) const override;
  // Numbers as they are, text when it reads as a number; nullopt otherwise.
  std::optional<double> Number(std::string_view field) const override;

 private:
  lumi::dbf::Value Cell(std::string_view field) const;

  lumi::TQuery& query_;
  int row_ = 0;
  mutable std::map<std::string, int, std::less<>> columns_;
};
