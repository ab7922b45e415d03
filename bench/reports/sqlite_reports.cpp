/*
 * Runs the reports window's statements on an SQLite connection. The constructor and Close drop the
 * four scratch tables. Open builds and fills them from the shop's tables, reads the orders in
 * progress and the rest to collect, then hands the period's part to Period. A change of period
 * calls Period alone, so the scratch tables must exist: Open must have run since the last Close.
 */
#include "bench/reports/sqlite_reports.h"

#include <vector>

#include "bench/orders/sql_literals.h"

namespace lumi::bench {

namespace {

// Both ends are inclusive, so Between("DATA", "2026-11-01", "2026-11-30") keeps rows dated from
// the 1st through the 30th. Text in yyyy-mm-dd form compares in date order, so string comparison
// is enough.
std::string Between(const char* column, const std::string& d1, const std::string& d2) {
  return std::string("(") + column + ">=" + Quoted(d1) + ") AND (" + column + "<=" + Quoted(d2) +
         ")";
}

}  // namespace

// Dropping at construction clears scratch tables that an earlier run left in the database.
SqliteReports::SqliteReports(const std::string& path) : db_(path) { Close(); }

void SqliteReports::Close() {
  for (const char* t : {"T1", "T2", "T3", "T4"}) db_.Exec(std::string("DROP TABLE IF EXISTS ") + t);
}

SqliteReports::Totals SqliteReports::Open(const std::string& d1, const std::string& d2) {
  // Without this, CREATE TABLE would fail on the tables an earlier Open left.
  Close();
  db_.Exec("CREATE TABLE T1 (FURNIZOR TEXT, DATAIN TEXT, TIP INTEGER, VALOARE REAL)");
  db_.Exec(
      "INSERT INTO T1 SELECT FURNIZOR,DATAIN,TIP, SUM(CANTIN*PRET) FROM Magazie WHERE TIP<2 "
      "GROUP BY TIP,DATAIN,FURNIZOR");
  db_.Exec(
      "CREATE TABLE T2 (NUME TEXT, DATA TEXT, TERMEN TEXT, CODCAP REAL, COST REAL, REST REAL, "
      "PREDAT TEXT)");
  db_.Exec(
      "INSERT INTO T2 SELECT NUME,DATA,TERMEN,CODCAP,COST,REST,PREDAT FROM CapCom C, Clienti L "
      "WHERE C.CODCLI=L.CODCLI");
  db_.Exec("CREATE TABLE T3 (CODCAP REAL, NUME TEXT, DATA TEXT, SUMA REAL, DOCJUS TEXT)");
  db_.Exec(
      "INSERT INTO T3 SELECT CODCAP,NUME, DATA, SUMA, DOCJUS FROM Plati P, Clienti L "
      "WHERE P.CODCLI=L.CODCLI");
  db_.Exec(
      "CREATE TABLE T4 (CODCAP REAL, NUME TEXT, DATA TEXT, TERMEN TEXT, COST REAL, REST REAL)");
  db_.Exec(
      "INSERT INTO T4 SELECT CODCAP,NUME, DATA, TERMEN, COST, REST FROM CapCom C, Clienti L "
      "WHERE (C.CODCLI=L.CODCLI) AND (C.PREDAT<>'DA')");
  Totals t;
  t.openRows = db_.Query("SELECT * FROM T4 ORDER BY DATA, TERMEN, NUME");
  std::vector<double> v;
  db_.Query("SELECT SUM(REST) AS TOTAL FROM CapCom WHERE REST<>0", &v);
  t.rest = v.empty() ? 0 : v[0];
  // Runs last, so the period's figures land in the same Totals beside the rest and the open orders
  // set above.
  Period(d1, d2, &t);
  return t;
}

void SqliteReports::Period(const std::string& d1, const std::string& d2, Totals* t) {
  t->goodsRows = db_.Query("SELECT FURNIZOR, DATAIN, SUM(VALOARE) AS TOTAL FROM T1 WHERE " +
                           Between("DATAIN", d1, d2) +
                           " GROUP BY DATAIN, FURNIZOR ORDER BY DATAIN, FURNIZOR");
  t->orderRows =
      db_.Query("SELECT * FROM T2 WHERE " + Between("DATA", d1, d2) + " ORDER BY DATA, NUME");
  t->receiptRows =
      db_.Query("SELECT * FROM T3 WHERE " + Between("DATA", d1, d2) + " ORDER BY DATA, NUME");
  // Both sums are added group by group below. Without this reset, a second Period on the same
  // Totals would add onto the last period's figures.
  t->goods = t->orders = 0;
  db_.EachRow("SELECT TIP,SUM(CANTIN*PRET) AS TOTAL FROM Magazie WHERE " +
                  Between("DATAIN", d1, d2) + " AND (TIP<2) GROUP BY TIP",
              [&](sqlite3_stmt* st) { t->goods += sqlite3_column_double(st, 1); });
  db_.EachRow(
      "SELECT M.TIP,SUM(Z.TOTAL) AS TOT1 FROM Comenzi Z, CapCom C, Magazie M WHERE "
      "(Z.CODCAP=C.CODCAP) AND (Z.CODMAG=M.CODMAG) AND " +
          Between("C.DATA", d1, d2) + " GROUP BY M.TIP",
      [&](sqlite3_stmt* st) { t->orders += sqlite3_column_double(st, 1); });
  std::vector<double> v;
  db_.Query("SELECT SUM(SUMA) AS TTT FROM Plati WHERE " + Between("DATA", d1, d2), &v);
  t->paid = v.empty() ? 0 : v[0];
}

}  // namespace lumi::bench
