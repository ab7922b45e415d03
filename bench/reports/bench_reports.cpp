// The reports window through its own operations, on a shop of 10 000 and
// 1 200 000 order lines, beside SQLite running the same statements on the
// same rows.
//
// Usage: bench_reports [--rounds N] [--data DIR] [lines...]
//        (default: 5 rounds, /tmp/bench_orders_data, 10000 1200000)
//
// open     ArataRaport with the period 01.11.2026 .. 30.11.2026: the four
//          scratch tables deleted, made and filled from the shop's tables
//          (goods received grouped per kind, date and supplier; every order
//          and every receipt with its client; the orders in progress), the
//          four grids opened, the rest still to collect summed, the grids
//          filtered and the period's three totals summed; timed from the
//          call until the window runs its modal loop (shown, maximised).
// period   the first date moved to 01.10.2026 with the window open: the
//          three grids filtered again and the three totals summed; timed
//          from the change until its handler returns.
//
// SQLite builds the same four tables with the same INSERT ... SELECT
// statements (each its own transaction, synchronous=FULL), reads the grids
// of the period and the orders in progress, and runs the same total
// queries; a change of period reads the three period grids again and runs
// the three totals. Our grids hold every row of their table and filter it;
// SQLite reads only the period's rows.
//
// Memory: "peak MB" is the heap taken through operator new plus the engine's
// big buffers above what the process held when the action began, the
// highest over the rounds; SQLite's is its allocator's high-water.
//
// Data folders are bench_orders' (DIR/<lines>); the SQLite database is
// bench_payments_work's (DIR/<lines>/sqlite_pw/shop.sqlite). The scratch
// tables go in DIR/<lines>, where the program runs.
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/orders/headless.h"
#include "bench/orders/orders_data.h"
#include "bench/orders/sqlite_payments_work.h"
#include "bench/reports/sqlite_reports.h"
#include "engine/query.h"
#include "reports/Rapoarte.h"
#include "shell/Formats.h"
#include "shell/Forms.h"
#include "shell/Globals.h"

namespace lumi::bench {
namespace {

int g_rounds = 5;
std::string g_data_root = "/tmp/bench_orders_data";

const QDate kFrom(2026, 11, 1), kTo(2026, 11, 30), kNewFrom(2026, 10, 1);

std::string Iso(QDate d) { return d.toString("yyyy-MM-dd").toStdString(); }

using Action = TimedAction;

struct SizeResult {
  int lines = 0;
  bool ok = false;
  Action open, period;
};

double Shown(const QLabel* l) { return Formats::StrToFloat(l->text()); }

// Our figures against SQLite's, printed when they differ.
bool Agree(const TForm9* w, const SqliteReports::Totals& t, const char* when) {
  const struct {
    const char* what;
    double ours, lite;
  } figures[] = {{"goods", Shown(w->Label7), t.goods},
                 {"orders", Shown(w->Label9), t.orders},
                 {"collected", Shown(w->Label11), t.paid},
                 {"rest", Shown(w->Label13), t.rest},
                 {"goods rows", double(w->T1.RecordCount()), double(t.goodsRows)},
                 {"order rows", double(w->T2.RecordCount()), double(t.orderRows)},
                 {"receipt rows", double(w->T3.RecordCount()), double(t.receiptRows)},
                 {"open orders", double(w->T4.RecordCount()), double(t.openRows)}};
  bool same = true;
  for (const auto& f : figures) {
    if (Near(f.ours, f.lite)) continue;
    std::printf("  %s: %s ours %.2f, SQLite %.2f\n", when, f.what, f.ours, f.lite);
    same = false;
  }
  return same;
}

SizeResult RunSize(int lines) {
  SizeResult r;
  r.lines = lines;
  const DataFolder folder = PrepareDataFolder(g_data_root, lines);
  const std::string db = PreparePaymentsWorkDatabase(folder.dir, lines);
  CaleProgram = QString::fromStdString(folder.dir);
  CaleData = CaleProgram + "/Data";
  std::printf("\n== %d order lines: %s %s\n", lines,
              folder.reused ? "data reused from" : "data generated in", folder.dir.c_str());
  std::fflush(stdout);
  SqliteReports lite(db);
  QDir::setCurrent(CaleProgram);
  CreeazaFerestrele();
  TForm9* w = Form9();
  r.ok = true;
  for (int round = -1; round < g_rounds && r.ok; ++round) {
    const bool timed = round >= 0;
    {
      const QSignalBlocker b1(w->Data1), b2(w->Data2);
      w->Data1->setDate(kFrom);
      w->Data2->setDate(kTo);
    }
    QElapsedTimer since;
    Meter meter;
    double opened = -1, changed = -1;
    Meter changeMeter;
    bool inside = false;
    ModalAnswer answer(
        w, nullptr,
        [&] {
          opened = Ms(since);
          if (timed) meter.Stop();
          struct CloseAtEnd {
            TForm9* w;
            ~CloseAtEnd() { w->reject(); }
          } close{w};
          SqliteReports::Totals t;
          const LiteRun open = TimeSqlite([&] { t = lite.Open(Iso(kFrom), Iso(kTo)); });
          if (timed) r.open.Note(open);
          if (!Agree(w, t, "opening")) return;
          Settle();
          if (timed) changeMeter.Start();
          QElapsedTimer change;
          change.start();
          w->Data1->setDate(kNewFrom);
          changed = Ms(change);
          if (timed) changeMeter.Stop();
          const LiteRun period = TimeSqlite([&] { lite.Period(Iso(kNewFrom), Iso(kTo), &t); });
          if (timed) r.period.Note(period);
          if (!Agree(w, t, "period change")) return;
          if (round == -1) {
            std::printf("  listed: %d goods rows, %d orders, %d receipts, %d in progress\n",
                        w->T1.RecordCount(), w->T2.RecordCount(), w->T3.RecordCount(),
                        w->T4.RecordCount());
          }
          inside = true;
        },
        600000);
    Settle();
    if (timed) meter.Start();
    since.start();
    w->ArataRaport();
    lite.Close();
    if (!answer.answered() || !inside) {
      if (w->isVisible()) w->reject();
      std::printf("  round %d did not complete\n", round);
      r.ok = false;
      break;
    }
    if (timed) {
      r.open.ours.push_back(opened);
      r.open.Note(meter);
      r.period.ours.push_back(changed);
      r.period.Note(changeMeter);
    }
  }
  DistrugeFerestrele();
  return r;
}

void PrintRows(const std::vector<SizeResult>& all) {
  std::printf("\n  %-8s %9s %10s %10s %7s %9s %9s\n", "action", "lines", "ours ms", "SQLite ms",
              "ratio", "ours peak", "SQLite");
  std::printf("  %-8s %9s %10s %10s %7s %9s %9s\n", "", "", "", "", "", "heap MB", "peak MB");
  const std::pair<const char*, Action SizeResult::*> rows[] = {{"open", &SizeResult::open},
                                                               {"period", &SizeResult::period}};
  for (const auto& [name, action] : rows) {
    for (const SizeResult& s : all) {
      if (!s.ok) continue;
      const Action& a = s.*action;
      const double ours = Median(a.ours), lite = Median(a.lite);
      std::printf("  %-8s %9d %10.3f %10.3f %7.2f %9.2f %9.2f\n", name, s.lines, ours, lite,
                  lite > 0 ? ours / lite : 0.0, Mb(a.heap), Mb(a.lite_bytes));
    }
  }
  std::fflush(stdout);
}

}  // namespace
}  // namespace lumi::bench

int main(int argc, char** argv) {
  using namespace lumi::bench;
  SetUpHeadless();
  QApplication app(argc, argv);
  const std::vector<int> sizes = ParseArgs(argc, argv, &g_rounds, &g_data_root);
  std::printf(
      "bench_reports: the reports window opened and its period changed, beside SQLite %s\n"
      "(synchronous=FULL, journal_mode=DELETE); median of %d rounds, ms per action\n",
      sqlite3_libversion(), g_rounds);
  WatchMessageBoxes();
  std::vector<SizeResult> all;
  for (int n : sizes) {
    all.push_back(RunSize(n));
    PrintRows({all.back()});
  }
  std::printf("\n== all sizes");
  PrintRows(all);
  std::printf("\n== goal (printed, not asserted): ours <= 0.75 x SQLite\n");
  return 0;
}
