// The work-in-progress window driven as the workshop uses it: the goods lines
// of open orders listed with their ticks, ticks flipped by double click, the
// list ordered by its titles, the ticks saved into the order lines (only the
// listed lines, their works' headings following, all in one change), and the
// scratch table gone when the window closes.
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <map>
#include <stdexcept>

#include "engine/query.h"
#include "orders/LUCRU.h"
#include "shell/BusyWindow.h"
#include "shell/Forms.h"
#include "shell/Globals.h"
#include "store/DbGrid.h"
#include "tests/orders/orders_fixture.h"
#include "tests/support/Drive.h"
#include "tests/support/Gallery.h"

namespace orders_test {
namespace {

TForm8* W() { return Form8(); }

// The sample workshop with more to list: a second goods line in the work
// USA INTRARE, a work VITRINA whose heading and goods lines are all done, a
// goods line of a delivered order, and a goods line whose item is gone.
Shop WorkShop() {
  Shop s = SampleShop();
  s.lines.push_back({.order = 10, .cod = 106, .item = 2, .denumire = "OGLINDA", .um = "MP",
                     .cant = 0.5, .pret = 25, .total = 0, .executat = "DA", .lung = 1,
                     .lat = 0.5, .titlu = "USA INTRARE", .buc = 1});
  s.lines.push_back({.order = 30, .cod = 301, .executat = "DA", .titlu = "VITRINA"});
  s.lines.push_back({.order = 30, .cod = 302, .item = 1, .denumire = "GEAM 4MM", .um = "MP",
                     .cant = 1.2, .pret = 0, .executat = "DA", .lung = 1.2, .lat = 1,
                     .titlu = "VITRINA", .buc = 2});
  s.lines.push_back({.order = 30, .cod = 303, .item = 1, .denumire = "GEAM 4MM", .um = "MP",
                     .cant = 0.6, .pret = 0, .executat = "DA", .lung = 0.6, .lat = 1,
                     .titlu = "VITRINA", .buc = 1});
  s.lines.push_back({.order = 12, .cod = 121, .item = 1, .denumire = "GEAM 4MM", .um = "MP",
                     .cant = 1, .executat = "NU", .lung = 1, .lat = 1, .buc = 1});
  s.lines.push_back({.order = 11, .cod = 111, .item = 9, .denumire = "VITRALIU", .um = "MP",
                     .cant = 1, .executat = "NU", .lung = 1, .lat = 1, .buc = 1});
  return s;
}

// Every field of every order line, one text per row, for comparing the whole
// table before and after.
QStringList Rows(const std::vector<Line>& lines) {
  QStringList rows;
  for (const Line& l : lines) {
    rows << QString("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12|%13")
                .arg(l.order).arg(l.cod).arg(l.item).arg(l.denumire, l.um)
                .arg(l.cant).arg(l.pret).arg(l.total).arg(l.executat)
                .arg(l.lung).arg(l.lat).arg(l.titlu).arg(l.buc);
  }
  return rows;
}

// The same rows with some marks changed, by CODCOM.
QStringList WithMarks(std::vector<Line> lines, const std::map<int, QString>& marks) {
  for (Line& l : lines) {
    auto it = marks.find(l.cod);
    if (it != marks.end()) l.executat = it->second;
  }
  return Rows(lines);
}

bool LucruOnDisk() {
  const QStringList found =
      QDir(CaleProgram).entryList({"*"}, QDir::Files).filter("lucru.", Qt::CaseInsensitive);
  return !found.isEmpty();
}

class WorkInProgress : public OrdersTest {
 protected:
  // Starts again from fresh windows and a Data folder seeded anew.
  void Reseed() {
    TearDown();
    lumi::DefaultSession().ReleaseTables();
    QDir(CaleData).removeRecursively();
    SetUp();
    Seed(WorkShop());
  }

  // Opens the window through its operation, runs `steps`, closes it with ESC
  // on the grid, as a person leaves it.
  void InWork(const std::function<void()>& steps) {
    auto seen = drive::onNextModal([&](QWidget* w) {
      steps();
      if (w->isVisible()) drive::pressKey(w, "SMDBGrid1", Qt::Key_Escape);
    });
    W()->ArataLucru();
    EXPECT_TRUE(seen->seen);
    EXPECT_FALSE(W()->isVisible());
  }

  // The codes of the lines listed, top to bottom, and their ticks.
  static QStringList Codes() {
    lumi::TQuery& lx = W()->Lx;
    QStringList codes;
    const int col = lx.FieldByName("CODCOM").Index();
    for (int r = 0; r < lx.RecordCount(); ++r)
      codes << QString::number(lx.Cell(r, col).number());
    return codes;
  }
  static QStringList Ticks() {
    QStringList ticks;
    QAbstractItemModel* m = W()->SMDBGrid1->model();
    for (int r = 0; r < m->rowCount(); ++r)
      ticks << (m->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked ? "x" : "-");
    return ticks;
  }
  static int Current() {
    return static_cast<int>(W()->Lx.FieldByName("CODCOM").AsInteger());
  }

  static void DoubleClick(int codcom) {
    const int row = static_cast<int>(Codes().indexOf(QString::number(codcom)));
    ASSERT_GE(row, 0) << codcom << " is not listed";
    DbGrid* g = W()->SMDBGrid1;
    const QModelIndex at = g->model()->index(row, 2);
    g->scrollTo(at);
    // As the system delivers it: a press and release, then the double click.
    const QPoint p = g->visualRect(at).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, p);
  }

  static void ClickTitle(const QString& title) {
    QHeaderView* h = W()->SMDBGrid1->horizontalHeader();
    QAbstractItemModel* m = W()->SMDBGrid1->model();
    for (int c = 0; c < m->columnCount(); ++c) {
      if (m->headerData(c, Qt::Horizontal).toString() != title) continue;
      const int x = h->sectionViewportPosition(c) + h->sectionSize(c) / 2;
      QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
      return;
    }
    ADD_FAILURE() << "no column titled " << title.toStdString();
  }

  // Presses MEMOREAZA and answers its notice.
  static void Save() {
    auto seen = drive::pressInNextModal("OK");
    drive::clickOn(W(), "BitBtn1");
    EXPECT_TRUE(seen->seen);
    EXPECT_EQ(seen->text, "Modificarile au fost memorate !");
  }
};

TEST_F(WorkInProgress, ListsTheGoodsLinesOfOpenOrdersTickedAsTheyAreDone) {
  Seed(WorkShop());
  InWork([&] {
    EXPECT_TRUE(LucruOnDisk());
    // Not the headings, the auxiliary materials and labour, the delivered
    // order's goods or the line whose item is gone.
    EXPECT_EQ(Codes(), QStringList({"102", "105", "106", "300", "302", "303"}));
    EXPECT_EQ(Ticks(), QStringList({"-", "x", "x", "-", "x", "x"}));
    DbGrid* g = W()->SMDBGrid1;
    QStringList titles;
    for (int c = 0; c < g->model()->columnCount(); ++c)
      titles << g->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QStringList({"GATA", "TERMEN", "PRODUS", "UM", "LUNGIME", "LATIME",
                                   "CANT.", "Buc."}));
    const QStringList first = {Listed(g, 2)[0], Listed(g, 3)[0], Listed(g, 4)[0],
                               Listed(g, 5)[0], Listed(g, 6)[0], Listed(g, 7)[0]};
    EXPECT_EQ(first, QStringList({"GEAM 4MM", "MP", "2.000", "1.000", "2.000", "3"}));
    EXPECT_TRUE(Listed(g, 1)[0].startsWith("10.") && Listed(g, 1)[0].endsWith(".2026"))
        << Listed(g, 1)[0].toStdString();
    EXPECT_EQ(W()->BitBtn1->text(), "MEMOREAZA");
    EXPECT_EQ(W()->BitBtn2->text(), "LISTEAZA");
    // LISTEAZA opens the work list in the preview.
    auto preview = drive::escapeNextModal();
    drive::clickOn(W(), "BitBtn2");
    EXPECT_EQ(preview->objectName, "ReportPreview");
  });
  EXPECT_FALSE(LucruOnDisk());
}

TEST_F(WorkInProgress, TicksFlipInTheListOnlyUntilSaved) {
  struct Case {
    const char* name;
    std::vector<int> clicks;  // lines double-clicked, in order
    QStringList ticks;        // of 102 105 106 300 302 303 afterwards
  };
  const Case cases[] = {
      {"one tick on", {102}, {"x", "x", "x", "-", "x", "x"}},
      {"one tick off", {105}, {"-", "-", "x", "-", "x", "x"}},
      {"a done line flipped twice stays ticked", {105, 105}, {"-", "x", "x", "-", "x", "x"}},
      {"a line to do flipped twice stays to do", {300, 300}, {"-", "x", "x", "-", "x", "x"}},
      {"several lines", {102, 303, 300}, {"x", "x", "x", "x", "x", "-"}},
  };
  Seed(WorkShop());
  const QStringList before = Rows(LinesOnDisk());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InWork([&] {
      for (int cod : c.clicks) {
        DoubleClick(cod);
        EXPECT_EQ(Current(), cod);
      }
      EXPECT_EQ(Ticks(), c.ticks);
    });
    // Closed without MEMOREAZA: the order lines are as they were, and the
    // next opening shows their saved state again.
    EXPECT_EQ(Rows(LinesOnDisk()), before);
    EXPECT_FALSE(LucruOnDisk());
  }
  InWork([&] { EXPECT_EQ(Ticks(), QStringList({"-", "x", "x", "-", "x", "x"})); });
}

TEST_F(WorkInProgress, TitleClicksOrderTheListAndAFlipKeepsTheOrder) {
  Seed(WorkShop());
  InWork([&] {
    ClickTitle("PRODUS");
    EXPECT_EQ(W()->Lx.SQL()[1], "ORDER BY DENUMIRE");
    const QStringList byName = Codes();
    EXPECT_EQ(Listed(W()->SMDBGrid1, 2),
              QStringList({"GEAM 4MM", "GEAM 4MM", "GEAM 4MM", "OGLINDA", "OGLINDA", "OGLINDA"}));
    DoubleClick(300);
    EXPECT_EQ(Codes(), byName);
    EXPECT_EQ(Current(), 300);
    EXPECT_EQ(Ticks()[static_cast<int>(byName.indexOf("300"))], "x");

    ClickTitle("Buc.");
    EXPECT_EQ(W()->Lx.SQL()[1], "ORDER BY BUC");
    EXPECT_EQ(Current(), 300);  // the cursor stays on its line
    const QStringList byPieces = Codes();
    ClickTitle("Buc.");  // always ascending
    EXPECT_EQ(Codes(), byPieces);
    QStringList pieces = Listed(W()->SMDBGrid1, 7);
    QStringList sorted = pieces;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(pieces, sorted);
  });
}

// MEMOREAZA writes the ticks into the listed lines only; every other row
// keeps all it has, and the heading of each work whose lines changed is set
// again from its product lines. A work untouched keeps its heading, even one
// that disagrees with its lines (FEREASTRA BAIE: heading NU, its line DA).
TEST_F(WorkInProgress, SavingChangesOnlyTheListedLinesAndTheirWorksHeadings) {
  struct Case {
    const char* name;
    std::vector<int> clicks;
    std::map<int, QString> changed;  // CODCOM -> EXECUTAT after the save
  };
  const Case cases[] = {
      {"nothing flipped", {}, {}},
      // 102 done: USA INTRARE has all its product lines done (with CHIT, DA).
      {"the last line of a work done", {102}, {{102, "DA"}, {101, "DA"}}},
      {"a line of a work undone", {302}, {{302, "NU"}, {301, "NU"}}},
      {"a line of a work undone, another still to do", {106}, {{106, "NU"}}},
      {"a line outside any work", {300}, {{300, "DA"}}},
      {"flipped twice", {302, 302}, {}},
      {"several works",
       {102, 303, 300},
       {{102, "DA"}, {101, "DA"}, {303, "NU"}, {301, "NU"}, {300, "DA"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reseed();
    const std::vector<Line> before = LinesOnDisk();
    InWork([&] {
      for (int cod : c.clicks) DoubleClick(cod);
      Save();
      EXPECT_TRUE(W()->isVisible());  // the window stays open
      EXPECT_EQ(Rows(LinesOnDisk()), WithMarks(before, c.changed));
      Save();  // a second save changes nothing more
      EXPECT_EQ(Rows(LinesOnDisk()), WithMarks(before, c.changed));
    });
    EXPECT_EQ(Rows(LinesOnDisk()), WithMarks(before, c.changed));
    EXPECT_EQ(BrokenInvariants(), QStringList());
  }
}

// A line ticked, saved, then unticked and saved again: the second save sees
// the first one's mark, so the work's heading follows back.
TEST_F(WorkInProgress, ASecondSaveFollowsTheFirst) {
  Seed(WorkShop());
  const std::vector<Line> before = LinesOnDisk();
  InWork([&] {
    DoubleClick(102);
    Save();
    DoubleClick(102);
    Save();
  });
  EXPECT_EQ(Rows(LinesOnDisk()), Rows(before));
  InWork([&] { EXPECT_EQ(Ticks(), QStringList({"-", "x", "x", "-", "x", "x"})); });
}

TEST_F(WorkInProgress, WithNoOpenOrderTheListIsEmptyAndNothingIsWritten) {
  Shop s = WorkShop();
  for (Order& o : s.orders) o.predat = "DA";
  Seed(s);
  const QStringList before = Rows(LinesOnDisk());
  InWork([&] {
    EXPECT_EQ(Codes(), QStringList());
    QTest::mouseDClick(W()->SMDBGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    W()->SMDBGrid1DblClick();
    ClickTitle("PRODUS");
    EXPECT_EQ(W()->Lx.SQL()[1], "ORDER BY CODCOM");
    Save();
  });
  EXPECT_EQ(Rows(LinesOnDisk()), before);
}

// The save is one change: a failure at any of its statements leaves the
// order lines (and the ticks' marks) as they were; and while it writes,
// another click does nothing.
TEST_F(WorkInProgress, TheSaveIsOneChangeRunOncePerClick) {
  Seed(WorkShop());
  const QStringList before = Rows(LinesOnDisk());
  auto flipTwoWorks = [] {
    DoubleClick(102);
    DoubleClick(303);
  };
  int statements = 0;  // those the save runs, counted on a copy of the shop
  lumi::DefaultSession().SetStatementHook([&](const std::string&) {
    if (lumi::DefaultSession().InTransaction() && W()->isVisible()) ++statements;
  });
  InWork([&] {
    flipTwoWorks();
    statements = 0;
    Save();
  });
  lumi::DefaultSession().SetStatementHook(nullptr);
  ASSERT_GE(statements, 7);  // two scratch updates, the copy-back, two headings
  Reseed();

  for (int failAt = 1; failAt <= statements; ++failAt) {
    SCOPED_TRACE(failAt);
    InWork([&] {
      flipTwoWorks();
      int seen = 0;
      lumi::DefaultSession().SetStatementHook([&](const std::string&) {
        if (!lumi::DefaultSession().InTransaction()) return;
        if (++seen == failAt) throw std::runtime_error("disk full");
      });
      drive::ErrorReports reports;
      drive::clickOn(W(), "BitBtn1");
      lumi::DefaultSession().SetStatementHook(nullptr);
      EXPECT_EQ(reports.texts(), QStringList({"disk full"}));
    });
    EXPECT_EQ(Rows(LinesOnDisk()), before);
  }

  int reentries = 0;
  InWork([&] {
    const QStringList ticks = Ticks();
    lumi::DefaultSession().SetStatementHook([&](const std::string& sql) {
      if (sql.rfind("UPDATE", 0) != 0) return;
      ++reentries;
      W()->BitBtn1Click();
      W()->SMDBGrid1DblClick();
      QTest::mouseClick(W()->BitBtn1, Qt::LeftButton);
    });
    Save();
    lumi::DefaultSession().SetStatementHook(nullptr);
    EXPECT_FALSE(BusyWindow::IsBusy(W()));
    EXPECT_EQ(Ticks(), ticks);
  });
  EXPECT_GE(reentries, 3);
  EXPECT_EQ(Rows(LinesOnDisk()), before);
}

class WorkInProgressGallery : public WorkInProgress {};

TEST_F(WorkInProgressGallery, SavesThePictures) {
  if (gallery::Folder().isEmpty()) GTEST_SKIP() << "LUMI_SCREENSHOT_DIR not set";
  QDir().mkpath(gallery::Folder());
  Seed(WorkShop());
  InWork([&] {
    DoubleClick(102);
    gallery::Shot("in-lucru");
    ClickTitle("PRODUS");
    gallery::Shot("in-lucru-dupa-produs");
    auto seen = drive::onNextModal([&](QWidget* w) {
      gallery::Shot("in-lucru-memorare");
      static_cast<QDialog*>(w)->accept();
    });
    drive::clickOn(W(), "BitBtn1");
  });
}

}  // namespace
}  // namespace orders_test
