// The reports window's statements on SQLite: the four scratch tables made
// and filled from the shop's tables, the grids read for the period (the
// orders in progress whole), the rest still to collect and the period's
// three totals; every row read column by column, as the grids hold them.
#pragma once

#include <string>

#include "bench/sql/sqlite_db.h"

namespace lumi::bench {

class SqliteReports {
 public:
  // The database of bench_payments_work (the five tables with the indexes
  // of our tags); the scratch tables live in it, as ours live beside Data.
  explicit SqliteReports(const std::string& path);

  struct Totals {
    double goods = 0, orders = 0, paid = 0, rest = 0;
    int goodsRows = 0, orderRows = 0, receiptRows = 0, openRows = 0;
  };
  // The window's opening for the period d1 .. d2 (yyyy-mm-dd): the scratch
  // tables dropped and built again, the grids read, every total.
  Totals Open(const std::string& d1, const std::string& d2);
  // A change of period: the three period grids read again and the period's
  // three totals; `t` keeps the rest and the orders in progress.
  void Period(const std::string& d1, const std::string& d2, Totals* t);
  void Close();  // the scratch tables dropped

 private:
  SqliteDb db_;
};

}  // namespace lumi::bench
