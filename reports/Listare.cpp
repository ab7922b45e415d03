#include "reports/Listare.h"

#include <QApplication>
#include <QDateTime>
#include <cstdint>

#include "orders/LUCRU.h"
#include "printing/report_error.h"
#include "printing/report_preview.h"
#include "reports/EstimateLayout.h"
#include "reports/InventoryLayout.h"
#include "reports/QueryRows.h"
#include "reports/WorkListLayout.h"
#include "shell/Formats.h"
#include "shell/Forms.h"
#include "shell/Globals.h"
#include "shell/Unit1.h"
#include "store/DataStore.h"

namespace {

// Closes a document's query and clears its text once the preview is gone,
// also when laying it out failed.
struct InchideLaSfarsit {
  lumi::TQuery& q;
  ~InchideLaSfarsit() {
    q.Close();
    q.SQL().Clear();
  }
};

// The preview opens over whichever window asked for it.
void Previzualizeaza(const lumi::print::Report& raport, lumi::TQuery& q) {
  QueryRows randuri(q);
  lumi::print::ShowPreview(raport, randuri, QApplication::activeWindow());
}

}  // namespace

TQRListForm::TQRListForm(QWidget* parent)
    : QDialog(parent),
      InventarL(InventoryLayout()),
      QuickRep2(WorkListLayout()),
      QuickRep1(EstimateLayout()) {
  setObjectName("QRListForm");
  setWindowTitle("Formulare");
  setModal(true);
  Dx.AddCalcField("LUCRARE", lumi::FieldKind::kText, 60);
  Dx.SetOnCalcFields([this](lumi::TQuery& q) { DxCalcFields(q); });
}

void TQRListForm::ListeazaInLucru() {
  // The window's ordering line: the list prints in the order it shows.
  const std::string ordonare = Form8()->Lx.SQL()[1];
  Form1()->QueryRst(Lx);
  Lx.SQL().Add("SELECT *");
  Lx.SQL().Add("FROM \"" + store::CaleTabela(CaleProgram, "Lucru.dbf").toStdString() + "\"");
  Lx.SQL().Add("WHERE EX2=FALSE");
  Lx.SQL().Add(ordonare);
  const InchideLaSfarsit inchide{Lx};
  Lx.Open();
  QuickRep2.SetCaption("DataL", Formats::DateTimeShown(QDateTime::currentDateTime()));
  Previzualizeaza(QuickRep2, Lx);
}

void TQRListForm::ListeazaDeviz(const QString& codcap) {
  // The code goes into the statement as a number and nothing else.
  std::int64_t cod = 0;
  if (!Formats::TryStrToInt(codcap, cod))
    throw lumi::print::ReportError("Codul comenzii nu este un numar: " + codcap.toStdString());
  Form1()->QueryRst(Dx);
  Dx.SQL().Add("SELECT TITLU, DENUMIRE, UM, CANT, PRET, TOTAL,BUC,LUNG,LAT");
  Dx.SQL().Add("FROM " + TabelData("Comenzi.dbf").toStdString());
  Dx.SQL().Add("WHERE CODCAP=" + std::to_string(cod));
  Dx.SQL().Add("ORDER BY TITLU, DENUMIRE");
  const InchideLaSfarsit inchide{Dx};
  Dx.Open();
  // Saved as a PDF, the estimate is offered under the order's number.
  QuickRep1.title = "Deviz " + QString::number(cod);
  Previzualizeaza(QuickRep1, Dx);
}

void TQRListForm::DxCalcFields(lumi::TQuery& q) {
  const bool produs = !q.FieldByName("DENUMIRE").AsString().empty();
  q.FieldByName("LUCRARE").SetAsString(produs ? std::string() : q.FieldByName("TITLU").AsString());
}
