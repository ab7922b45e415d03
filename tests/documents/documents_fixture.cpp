/*
 * Helpers that pick printed lines out of PDF pages by position and measure text in millimetres,
 * plus DocumentsTest's ways of getting a document saved as a PDF and read back. Each driver
 * follows the same pattern. First it arms a handler for the next modal window with
 * drive::onNextModal. Then it runs the caller's function that shows the window, and after that
 * returns it checks what the handler saw. SetUp must run after OrdersTest::SetUp and gives each
 * test an empty documents folder under home_. Every saved PDF is read from that folder.
 */
#include "tests/documents/documents_fixture.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <algorithm>

#include "printing/page_painter.h"
#include "printing/report_output.h"
#include "tests/support/DocumentsFolder.h"
#include "tests/support/Drive.h"

namespace documents_test {

// Keeps the words whose top is within kTolerance of `top` and whose left edge lies in [from, to),
// then orders them left to right.
std::vector<PdfWord> LineAt(const PdfPage& page, double top, double from, double to) {
  std::vector<PdfWord> line;
  for (const PdfWord& w : page.words)
    if (std::abs(w.yMin - top) < kTolerance && w.xMin >= from && w.xMin < to) line.push_back(w);
  std::sort(line.begin(), line.end(), [](auto& a, auto& b) { return a.xMin < b.xMin; });
  return line;
}

std::string Joined(const std::vector<PdfWord>& words) {
  std::string text;
  // A blank goes only between words: {"Nr.", "10"} gives "Nr. 10", and no words give "".
  for (const PdfWord& w : words) text += (text.empty() ? "" : " ") + w.text;
  return text;
}

bool IsTimeSince(const std::string& printed, const QDateTime& since,
                 QString (*format)(const QDateTime&, const QLocale&)) {
  const QDateTime now = QDateTime::currentDateTime();
  // Starts at the whole minute of `since` and steps a minute at a time up to now, so 10:15:42
  // tries 10:15, 10:16 and so on. Each time is formatted, its whitespace collapsed, and compared
  // with `printed`.
  for (QDateTime t = since.addSecs(-since.time().second()); t <= now; t = t.addSecs(60))
    if (format(t, QLocale()).simplified().toStdString() == printed) return true;
  return false;
}

double TextWidthMm(const QString& text, const lumi::print::ReportFont& font) {
  // Measured at the printer's resolution, where hinting no longer matters.
  QImage device(1, 1, QImage::Format_RGB32);
  device.setDotsPerMeterX(47244);  // 1200 dpi
  device.setDotsPerMeterY(47244);
  const QFont qfont(lumi::print::ToQFont(font), &device);
  // The advance comes in device dots at 1200 per inch, so it is divided by 1200 for inches and
  // multiplied by 25.4 for mm: 1200 dots give 25.4 mm.
  return QFontMetricsF(qfont, &device).horizontalAdvance(text) / 1200.0 * 25.4;
}

void DocumentsTest::InWindow(const std::function<void()>& open,
                             const std::function<void()>& steps) {
  // The handler is armed before open() because open() blocks while the modal window runs. ESC
  // closes the window only if `steps` left it visible.
  auto seen = drive::onNextModal([&](QWidget* w) {
    steps();
    if (w->isVisible()) QTest::keyClick(w, Qt::Key_Escape);
  });
  open();
  EXPECT_TRUE(seen->seen);
}

void DocumentsTest::SetUp() {
  OrdersTest::SetUp();
  // The save dialog starts in the user's documents folder: make it an empty one.
  ASSERT_TRUE(home_.isValid());
  documents_ = drive::EmptyDocumentsFolder(home_.path());
  ASSERT_FALSE(documents_.isEmpty());
}

namespace {

// A copy of the PDF in $LUMI_PRINT_SAMPLES, when set, to look at.
void KeepSample(const QString& path) {
  const QString samples = qEnvironmentVariable("LUMI_PRINT_SAMPLES");
  if (samples.isEmpty()) return;
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString copy = samples + "/" + test->test_suite_name() + "." + test->name() + "-" +
                       QFileInfo(path).fileName();
  QFile::remove(copy);
  QFile::copy(path, copy);
}

// Answers the save dialog with `name`, noting the name it offered.
void AnswerSaveDialog(const QString& name, QString* suggested) {
  drive::onNextModal([=](QWidget* dialog) {
    ASSERT_NE(qobject_cast<QFileDialog*>(dialog), nullptr) << dialog->objectName().toStdString();
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    if (suggested) *suggested = edit->text();
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
  });
}

}  // namespace

std::vector<PdfPage> DocumentsTest::SavedFromPreview(
    const std::function<void()>& open, const QString& name, QString* suggested,
    const std::function<void(QWidget*)>& inPreview) {
  // On a window lacking either action, the failure is recorded and the window closed so that
  // open() can return.
  auto seen = drive::onNextModal([&](QWidget* preview) {
    if (inPreview) inPreview(preview);
    QAction* save = preview->findChild<QAction*>("SavePdf");
    QAction* close = preview->findChild<QAction*>("ClosePreview");
    if (!save || !close) {
      ADD_FAILURE() << "not a preview: " << preview->objectName().toStdString();
      preview->close();
      return;
    }
    // The save dialog is modal too, so its answer is armed before trigger(), which blocks until
    // the dialog is answered.
    AnswerSaveDialog(name, suggested);
    save->trigger();
    close->trigger();
  });
  open();
  EXPECT_TRUE(seen->seen) << "no preview";
  EXPECT_EQ(seen->objectName, "ReportPreview");
  // The PDF is read from the documents folder, where the save dialog starts and the answered name
  // is saved.
  KeepSample(documents_ + "/" + name);
  return lumi::print::testing::ReadPdfWords((documents_ + "/" + name).toStdString());
}

std::vector<PdfPage> DocumentsTest::SavedFromPrinterOffer(const std::function<void()>& print,
                                                          const QString& name) {
  // With a printer present the document would be printed for real and no PDF offer would appear,
  // so the test stops here.
  if (lumi::print::HasPrinter()) {
    ADD_FAILURE() << "this machine has a printer: the document would be printed";
    return {};
  }
  auto offer = drive::onNextModal([&](QWidget* box) {
    AnswerSaveDialog(name, nullptr);
    // The save-dialog answer is armed first because clicking "DA" on the box opens that dialog
    // modally.
    drive::clickOn(box, "DA");
  });
  print();
  EXPECT_EQ(offer->objectName, "NoPrinterBox");
  KeepSample(documents_ + "/" + name);
  return lumi::print::testing::ReadPdfWords((documents_ + "/" + name).toStdString());
}

}  // namespace documents_test
