// The inventory of 10 000 stock items and the work list of 10 000 lines, each
// laid out from the query the document reads (the warehouse list with its
// filter; the work list's statement on the scratch table) and written to
// PDF; prints the times and pages per second. The work list is also timed
// through ListeazaInLucru up to its preview being shown, which paints every
// page once.
//
// Usage: bench_documents [rows]   (default: 10000)
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/query.h"
#include "orders/LUCRU.h"
#include "printing/page_painter.h"
#include "printing/report_layout.h"
#include "reports/Listare.h"
#include "reports/QueryRows.h"
#include "shell/Formats.h"
#include "shell/Forms.h"
#include "shell/Globals.h"
#include "shell/Unit1.h"
#include "store/DataStore.h"

namespace {

constexpr int kRuns = 5;

void Exec(lumi::TQuery& q, const std::string& sql) {
  q.SQL().Clear();
  q.SQL().Add(sql);
  q.ExecSQL();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Names as the workshop writes them, Romanian letters included.
std::string Name(int i) {
  const char* const kinds[] = {"GEAM FLOAT",    "OGLINDĂ BIZOTATĂ",   "STICLĂ MATĂ",
                               "GEAM TERMOPAN", "VITRALIU ÎNCASTRAT", "GEAM ŞLEFUIT"};
  return std::string(kinds[i % 6]) + " " + std::to_string(4 + i % 7) + "MM NR " + std::to_string(i);
}

// `count` goods in stock, and a quarter as many sold out, which the list
// leaves out.
void FillStock(int count) {
  lumi::TQuery q;
  Exec(q, "BEGIN");
  for (int i = 1; i <= count + count / 4; ++i) {
    const bool sold = i > count;
    Exec(q, "INSERT INTO " + TabelData("Magazie.dbf").toStdString() +
                " (CODMAG,DATAIN,DENUMIRE,UM,CANTIN,LATIME,PRET,STOC,IESIT,TIP) VALUES (" +
                std::to_string(i) + ",\"01.03.2026\",\"" + Name(i) + "\",\"MP\",100,0,12.5," +
                (sold ? "0,100" : std::to_string(i % 97 + 0.25) + ",0") + ",0)");
  }
  Exec(q, "COMMIT");
}

// The scratch table as the work-in-progress window makes it: `count` lines
// to do, and a tenth as many ticked as done, which the list leaves out.
void FillWorkList(int count) {
  TForm8* w = Form8();
  w->CaleLucru = store::CaleTabela(CaleProgram, "Lucru.dbf");
  lumi::TQuery q;
  Exec(q, "CREATE TABLE \"" + w->CaleLucru.toStdString() +
              "\" (TERMEN DATE, CODCOM DECIMAL(10,0), DENUMIRE CHAR(40), UM CHAR(3),"
              " CANT DECIMAL(8,3), LUNG DECIMAL(8,3), LAT DECIMAL(8,3),EXECUTAT CHAR(2),"
              " EX2 BOOLEAN, BUC DECIMAL(6,0))");
  Exec(q, "BEGIN");
  for (int i = 1; i <= count + count / 10; ++i) {
    Exec(q, "INSERT INTO \"" + w->CaleLucru.toStdString() +
                "\" (TERMEN,CODCOM,DENUMIRE,UM,CANT,LUNG,LAT,EXECUTAT,EX2,BUC) VALUES (\"" +
                std::to_string(10 + i % 18) + ".03.2026\"," + std::to_string(i) + ",\"" + Name(i) +
                "\",\"MP\",1.5,1.5,1,\"NU\"," + (i > count ? "TRUE" : "FALSE") + "," +
                std::to_string(1 + i % 9) + ")");
  }
  Exec(q, "COMMIT");
  w->Lx.SQL().Clear();
  w->Lx.SQL().Add("SELECT * FROM \"" + w->CaleLucru.toStdString() + "\"");
  w->Lx.SQL().Add("ORDER BY TERMEN");
}

void Measure(const char* name, const lumi::print::Report& report, lumi::TQuery& query) {
  const QString path = QDir::tempPath() + "/bench_documents_" + name + ".pdf";
  std::vector<double> layout, pdf;
  size_t pages = 0;
  for (int i = 0; i < kRuns; ++i) {
    QElapsedTimer t;
    t.start();
    QueryRows rows(query);
    const lumi::print::LaidOutReport out = lumi::print::LayOut(report, rows);
    layout.push_back(t.nsecsElapsed() / 1e9);
    t.start();
    lumi::print::WritePdf(out, path);
    pdf.push_back(t.nsecsElapsed() / 1e9);
    pages = out.pages.size();
  }
  const double total = Median(layout) + Median(pdf);
  std::printf(
      "%-10s rows %d  pages %zu  layout %.3f s  pdf %.3f s  total %.3f s  %.0f pages/s  "
      "file %.1f MB  (median of %d)\n",
      name, query.RecordCount(), pages, Median(layout), Median(pdf), total, pages / total,
      QFile(path).size() / 1e6, kRuns);
  QFile::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;

  QTemporaryDir dir;
  CaleProgram = dir.path();
  CaleData = CaleProgram + "/Data";
  QDir().mkpath(CaleData);
  CreeazaFerestrele();
  Form1()->CreazaMagazieDBF();
  TQRListForm* f = QRListForm();

  // The inventory: the warehouse list as the window opens it (goods in stock).
  FillStock(count);
  lumi::TQuery m1;
  m1.SQL().Add("SELECT *");
  m1.SQL().Add("FROM " + TabelData("Magazie.dbf").toStdString());
  m1.SQL().Add("ORDER BY CODMAG");
  m1.Open();
  m1.SetFilter("(STOC>0) AND (TIP=0)");
  m1.SetFiltered(true);
  f->InventarL.SetCaption("Data1", Formats::DateTimeDotted(QDateTime::currentDateTime()));
  Measure("inventory", f->InventarL, m1);

  // The work list: the holder's own statement on the scratch table.
  FillWorkList(count);
  f->Lx.SQL().Add("SELECT * FROM \"" + Form8()->CaleLucru.toStdString() + "\"");
  f->Lx.SQL().Add("WHERE EX2=FALSE");
  f->Lx.SQL().Add("ORDER BY TERMEN");
  f->Lx.Open();
  Measure("work list", f->QuickRep2, f->Lx);
  f->Lx.Close();
  f->Lx.SQL().Clear();

  // ListeazaInLucru up to the preview on screen, closed as soon as it shows.
  std::vector<double> shown;
  for (int i = 0; i < kRuns; ++i) {
    QElapsedTimer t;
    double ms = -1;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (QWidget* m = QApplication::activeModalWidget()) {
        ms = t.nsecsElapsed() / 1e6;
        poll.stop();
        m->close();
      }
    });
    poll.start();
    t.start();
    f->ListeazaInLucru();
    shown.push_back(ms);
  }
  std::printf("work list  ListeazaInLucru to the preview shown: %.0f ms (median of %d)\n",
              Median(shown), kRuns);
  store::StergeTabelaTemp(Form8()->CaleLucru);
  DistrugeFerestrele();
  return 0;
}
