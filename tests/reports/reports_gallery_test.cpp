// Pictures of the reports window, one per tab, with the sample workshop's
// March on screen.
#include <QTabWidget>

#include "reports/Rapoarte.h"
#include "shell/Forms.h"
#include "tests/reports/reports_fixture.h"
#include "tests/support/Gallery.h"

namespace reports_test {
namespace {

class ReportsGallery : public ReportsTest {};

TEST_F(ReportsGallery, EachTabWithData) {
  if (gallery::Folder().isEmpty()) GTEST_SKIP() << "LUMI_SCREENSHOT_DIR not set";
  SeedWorkshop(SampleWorkshop());
  InReports([] {
    SetPeriod(Day("01.03.2026"), Day("31.03.2026"));
    for (int i = 0; i < 4; ++i) {
      Form9()->PageControl1->setCurrentIndex(i);
      gallery::Shot(QString("reports_tab%1").arg(i + 1));
    }
  });
}

}  // namespace
}  // namespace reports_test
