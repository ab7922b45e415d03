// The reports window's scratch tables: T1.dbf .. T4.dbf beside the program,
// deleted and made anew at every opening.
//
// Their money columns are wider than the shop's own: T1 sums the value of
// every delivery of a kind, date and supplier, and one delivery of 2,000 m2
// at 55.00 is already 110,000.00, beyond a DECIMAL(8,2). The tables are the
// window's own and nothing else reads them.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/dbf/journal.h"
#include "reports/Rapoarte.h"
#include "shell/Forms.h"
#include "shell/Globals.h"
#include "shell/Unit1.h"

namespace {

std::string Std(const QString& s) { return s.toStdString(); }

// Deletes the file `path` under any spelling of its name; false when one
// exists and cannot be deleted.
bool StergeFisierul(const QString& path) {
  const QFileInfo info(QString(path).replace('\\', '/'));
  const QDir dir = info.dir();
  const QStringList names =
      dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  for (const QString& name : names) {
    if (name.compare(info.fileName(), Qt::CaseInsensitive) != 0) continue;
    if (!QFile::remove(dir.filePath(name))) return false;
  }
  return true;
}

}  // namespace

bool TForm9::StergeTempX() {
  // The engine may still keep them open, and a change a stopped program left
  // unfinished in the folder is undone before its tables go.
  Sx.GetSession().ReleaseTables();
  lumi::dbf::Journal::Recover(Std(QString(CaleProgram).replace('\\', '/')));
  for (const QString& cale : {CaleT1, CaleT2, CaleT3, CaleT4}) {
    if (!StergeFisierul(cale)) return false;
  }
  return true;
}

// The table made with its column list, then filled by the insert whose
// lines follow its first ("INSERT INTO" the table).
void TForm9::CreazaTemp(const QString& cale, const char* coloane, const QStringList& insert) {
  Form1()->QueryRst(Sx);
  Sx.SQL().Add(Std("CREATE TABLE \"" + cale + "\""));
  Sx.SQL().Add(coloane);
  Sx.ExecSQL();
  Form1()->QueryRst(Sx);
  Sx.SQL().Add(Std("INSERT INTO \"" + cale + "\""));
  for (const QString& linie : insert) Sx.SQL().Add(Std(linie));
  Sx.ExecSQL();
}

void TForm9::CreazaTemp1() {
  CreazaTemp(CaleT1, "(FURNIZOR CHAR(40), DATAIN DATE, TIP DECIMAL(2,0), VALOARE DECIMAL(14,2) )",
             {"SELECT FURNIZOR,DATAIN,TIP, SUM(CANTIN*PRET)",
              "FROM \"" + CaleData + "\\Magazie.dbf\"", "WHERE TIP<2",
              "GROUP BY TIP,DATAIN,FURNIZOR"});
}

void TForm9::CreazaTemp2() {
  CreazaTemp(CaleT2,
             "(NUME CHAR(40), DATA DATE, TERMEN DATE, CODCAP DECIMAL(10,0), COST DECIMAL(14,2), "
             "REST DECIMAL(14,2), PREDAT CHAR(2) )",
             {"SELECT NUME,DATA,TERMEN,CODCAP,COST,REST,PREDAT",
              "FROM \"" + CaleData + "\\CapCom.dbf\" C,",
              "\"" + CaleData + "\\Clienti.dbf\" L", "WHERE C.CODCLI=L.CODCLI"});
}

void TForm9::CreazaTemp3() {
  CreazaTemp(CaleT3,
             "(CODCAP DECIMAL(10,0),NUME CHAR(40), DATA DATE, SUMA DECIMAL(14,2),DOCJUS CHAR(40) )",
             {"SELECT CODCAP,NUME, DATA, SUMA, DOCJUS", "FROM \"" + CaleData + "\\Plati.dbf\" P,",
              "\"" + CaleData + "\\Clienti.dbf\" L", "WHERE P.CODCLI=L.CODCLI"});
}

void TForm9::CreazaTemp4() {
  CreazaTemp(CaleT4,
             "(CODCAP DECIMAL(10,0),NUME CHAR(40), DATA DATE, TERMEN DATE, COST DECIMAL(14,2), "
             "REST DECIMAL(14,2))",
             {"SELECT CODCAP,NUME, DATA, TERMEN, COST, REST",
              "FROM \"" + CaleData + "\\CAPCOM.dbf\" C,",
              "\"" + CaleData + "\\Clienti.dbf\" L",
              "WHERE (C.CODCLI=L.CODCLI) AND (C.PREDAT<>\"DA\")"});
}
