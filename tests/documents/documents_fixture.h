// The windows over a seeded Data folder (the orders tests' fixture), with a
// documents folder of the test's own where the save dialog puts PDFs, and
// the ways a document reaches a PDF: from its preview's "Salveaza PDF", or,
// with no printer installed, from the offer made when printing straight to
// the printer. Positions on paper are checked against the layouts in mm.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "printing/report.h"
#include "tests/orders/orders_fixture.h"
#include "tests/printing/pdf_words.h"

namespace documents_test {

using lumi::print::testing::PdfPage;
using lumi::print::testing::PdfWord;

inline constexpr double kTolerance = 0.3;  // mm
inline constexpr double kLeft = 25.0;      // the left margin
inline constexpr double kTop = 12.7;       // the top margin
inline constexpr double kWidth = 172.3;    // the printable width
inline constexpr double kFooterTop = kTop + 271.6 - 6.3;

// The words of one printed line, left to right; with `from`/`to`, only those
// starting between the two (mm from the paper's edge).
std::vector<PdfWord> LineAt(const PdfPage& page, double top, double from = 0, double to = 1e9);
// The words of a line joined by single blanks.
std::string Joined(const std::vector<PdfWord>& words);
// Whether `printed` (words joined by single blanks) is a time between `since`
// and now, to the minute, in `format` (Formats::DateTimeDotted or
// Formats::DateTimeShown).
bool IsTimeSince(const std::string& printed, const QDateTime& since,
                 QString (*format)(const QDateTime&, const QLocale&));
// The width in mm that `text` takes in `font`, as the PDF draws it.
double TextWidthMm(const QString& text, const lumi::print::ReportFont& font);

class DocumentsTest : public orders_test::OrdersTest {
 protected:
  void SetUp() override;

  // Runs `open`, which shows a window modally, runs `steps` in the window
  // and closes it with ESC.
  void InWindow(const std::function<void()>& open, const std::function<void()>& steps);

  // Runs `open`, which must open a document's preview; saves the preview as
  // a PDF named `name` through its save dialog, closes the preview and reads
  // the PDF back. `suggested`, when given, receives the name the save dialog
  // offered. `inPreview` runs inside the open preview first.
  std::vector<PdfPage> SavedFromPreview(const std::function<void()>& open, const QString& name,
                                        QString* suggested = nullptr,
                                        const std::function<void(QWidget*)>& inPreview = {});
  // Runs `print`, which sends a document straight to the printer; with no
  // printer the offer of a PDF is taken and the PDF is saved as `name`.
  std::vector<PdfPage> SavedFromPrinterOffer(const std::function<void()>& print,
                                             const QString& name);

  QString Documents() const { return documents_; }

 private:
  QTemporaryDir home_;
  QString documents_;
};

}  // namespace documents_test
