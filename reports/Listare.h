// Holder of the three printed documents: the stock inventory, the list of
// work to execute and the estimate of an order. The window is never shown;
// its reports and queries live for the whole run.
#pragma once

#include <QDialog>
#include <QString>

#include "engine/query.h"
#include "printing/report.h"

class TQRListForm : public QDialog {
  Q_OBJECT

 public:
  explicit TQRListForm(QWidget* parent = nullptr);

  // The work list of the work-in-progress window: the lines of its scratch
  // table not ticked as done, in the order the window lists them, shown in
  // the preview. The window must have built its scratch table and list.
  void ListeazaInLucru();
  // The estimate of the order `codcap`, shown in the preview; its labels
  // are filled by the caller beforehand.
  void ListeazaDeviz(const QString& codcap);
  // LUCRARE: the work's title on its heading row, empty on a product line.
  void DxCalcFields(lumi::TQuery& q);

  lumi::print::Report InventarL;  // the inventory; its caller fills Data1
  lumi::print::Report QuickRep2;  // the work list
  lumi::print::Report QuickRep1;  // the estimate

  lumi::TQuery Lx;  // the work list's rows, open only while it is shown
  lumi::TQuery Dx;  // the estimate's rows, open only while it is shown
};
