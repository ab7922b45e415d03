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

void TForm9::CreazaTemp1() {
  Form1()->QueryRst(Sx);
  Sx.SQL().Add(Std("CREATE TABLE \"" + CaleT1 + "\""));
  Sx.SQL().Add("(FURNIZOR CHAR(40), DATAIN DATE, TIP DECIMAL(2,0), VALOARE DECIMAL(14,2) )");
  Sx.ExecSQL();
  Form1()->QueryRst(Sx);
  Sx.SQL().Add(Std("INSERT INTO \"" + CaleT1 + "\""));
  Sx.SQL().Add("SELECT FURNIZOR,DATAIN,TIP, SUM(CANTIN*PRET)");
  Sx.SQL().Add(Std("FROM \"" + CaleData + "\\Magazie.dbf\""));
  Sx.SQL().Add("WHERE TIP<2");
  Sx.SQL().Add("GROUP BY TIP,DATAIN,FURNIZOR");
  Sx.ExecSQL();
}

void TForm9::CreazaTemp2() {
  Form1()->QueryRst(Sx);
  Sx.SQL().Add(Std("CREATE TABLE \"" + CaleT2 + "\""));
  Sx.SQL().Add(
      "(NUME CHAR(40), DATA DATE, TERMEN DATE, CODCAP DECIMAL(10,0), COST DECIMAL(14,2), "
      "REST DECIMAL(14,2), PREDAT CHAR(2) )");
  Sx.ExecSQL();
  Form1()->QueryRst(Sx);
  Sx.SQL().Add(Std("INSERT INTO \"" + CaleT2 + "\""));
  Sx.SQL().Add("SELECT NUME,DATA,TERMEN,CODCAP,COST,REST,PREDAT");
  Sx.SQL().Add(Std("FROM \"" + CaleData + "\\CapCom.dbf\" C,"));
  Sx.SQL().Add(Std("\"" + CaleData + "\\Clienti.dbf\" L"));
  Sx.SQL().Add("WHERE C.CODCLI=L.CODCLI");
  Sx.ExecSQL();
}

void TForm9::CreazaTemp3() {
  Form1()->QueryRst(Sx);
  Sx.SQL().Add(Std("CREATE TABLE \"" + CaleT3 + "\""));
  Sx.SQL().Add("(CODCAP DECIMAL(10,0),NUME CHAR(40), DATA DATE, SUMA DECIMAL(14,2),DOCJUS CHAR(40) )");
  Sx.ExecSQL();
  Form1()->QueryRst(Sx);
  Sx.SQL().Add(Std("INSERT INTO \"" + CaleT3 + "\""));
  Sx.SQL().Add("SELECT CODCAP,NUME, DATA, SUMA, DOCJUS");
  Sx.SQL().Add(Std("FROM \"" + CaleData + "\\Plati.dbf\" P,"));
  Sx.SQL().Add(Std("\"" + CaleData + "\\Clienti.dbf\" L"));
  Sx.SQL().Add("WHERE P.CODCLI=L.CODCLI");
  Sx.ExecSQL();
}

void TForm9::CreazaTemp4() {
  Form1()->QueryRst(Sx);
  Sx.SQL().Add(Std("CREATE TABLE \"" + CaleT4 + "\""));
  Sx.SQL().Add(
      "(CODCAP DECIMAL(10,0),NUME CHAR(40), DATA DATE, TERMEN DATE, COST DECIMAL(14,2), "
      "REST DECIMAL(14,2))");
  Sx.ExecSQL();
  Form1()->QueryRst(Sx);
  Sx.SQL().Add(Std("INSERT INTO \"" + CaleT4 + "\""));
  Sx.SQL().Add("SELECT CODCAP,NUME, DATA, TERMEN, COST, REST");
  Sx.SQL().Add(Std("FROM \"" + CaleData + "\\CAPCOM.dbf\" C,"));
  Sx.SQL().Add(Std("\"" + CaleData + "\\Clienti.dbf\" L"));
  Sx.SQL().Add("WHERE (C.CODCLI=L.CODCLI) AND (C.PREDAT<>\"DA\")");
  Sx.ExecSQL();
}
