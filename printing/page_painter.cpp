/*
 * Paints laid-out report pages on a QPrinter, for printing or for a PDF. SetUpPrinter gives the
 * printer the report's paper and margins in full-page mode. PaintPages paints a range of pages
 * through PaintPage, which turns millimetres into device pixels from the painter's logical
 * resolution and offsets them by the left and top margins. One FontCache serves every page of a
 * run, and WritePdf chains these steps to write a PDF file.
 */
#include "printing/page_painter.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <algorithm>
#include <map>
#include <tuple>

#include "printing/report_error.h"

namespace lumi::print {

QFont ToQFont(const ReportFont& font) {
  // The static lambda runs once per process, so the substitution is registered on the first call
  // only, and only when no Arial family is installed.
  static const bool substituted = [] {
    if (!QFontDatabase::families().contains("Arial"))
      QFont::insertSubstitution("Arial", "Liberation Sans");
    return true;
  }();
  (void)substituted;
  QFont qfont(font.family);
  qfont.setPointSizeF(font.pointSize);
  qfont.setBold(font.bold);
  return qfont;
}

void SetUpPrinter(QPrinter& printer, const LaidOutReport& report) {
  const PageSetup& page = report.page;
  const QSizeF paper(page.paperWidthMm, page.paperHeightMm);
  // FuzzyMatch maps a paper close to a standard size onto that size; any other paper becomes a
  // custom size of its exact millimetres.
  const QPageSize::PageSizeId id =
      QPageSize::id(paper, QPageSize::Millimeter, QPageSize::FuzzyMatch);
  const QPageSize size =
      id != QPageSize::Custom ? QPageSize(id) : QPageSize(paper, QPageSize::Millimeter);
  printer.setPageLayout(QPageLayout(size, QPageLayout::Portrait,
                                    QMarginsF(page.leftMm, page.topMm, page.rightMm, page.bottomMm),
                                    QPageLayout::Millimeter));
  // The painter starts at the paper's corner and the margins are applied
  // here, so that every printer puts the items at the same place on paper.
  printer.setFullPage(true);
  printer.setDocName(report.title);
  printer.setCreator("Lumicraft");
}

namespace {

// Fonts and their metrics, made once per font for the device.
class FontCache {
 public:
  explicit FontCache(QPaintDevice* device) : device_(device) {}

  struct Entry {
    QFont font;
    QFontMetricsF metrics;
  };

  const Entry& Get(const ReportFont& font) {
    const auto key = std::make_tuple(font.family, font.pointSize, font.bold);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
      // Built for the device, so the metrics match its resolution rather than the screen's.
      QFont qfont(ToQFont(font), device_);
      it = entries_.emplace(key, Entry{qfont, QFontMetricsF(qfont, device_)}).first;
    }
    // std::map keeps its entries in place as it grows, so the returned reference stays valid for
    // as long as the cache exists.
    return it->second;
  }

 private:
  QPaintDevice* device_;
  std::map<std::tuple<QString, double, bool>, Entry> entries_;
};

void PaintPage(QPainter& painter, const LaidOutReport& report, const LaidOutPage& page,
               FontCache& fonts) {
  // Pixels per millimetre: at 1200 dpi this is 1200 / 25.4 ≈ 47.24, so a 10 mm offset is about 472
  // pixels.
  const double dotsX = painter.device()->logicalDpiX() / 25.4;
  const double dotsY = painter.device()->logicalDpiY() / 25.4;
  const double originX = report.page.leftMm * dotsX;
  const double originY = report.page.topMm * dotsY;

  for (const PlacedLine& line : page.lines) {
    QPen pen(Qt::black);
    // The lines are horizontal, so their thickness runs along y and uses the vertical resolution.
    pen.setWidthF(line.widthMm * dotsY);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(originX + line.x1Mm * dotsX, originY + line.yMm * dotsY),
                     QPointF(originX + line.x2Mm * dotsX, originY + line.yMm * dotsY));
  }

  // Lines are painted first, then drawings, then texts, so text always lies on top.
  for (const PlacedDrawing& drawing : page.drawings) {
    if (!drawing.paint) continue;
    // save and restore undo whatever the callback changes, so later drawings and texts start from
    // the same painter state.
    painter.save();
    drawing.paint(painter, QRectF(originX + drawing.leftMm * dotsX, originY + drawing.topMm * dotsY,
                                  drawing.widthMm * dotsX, drawing.heightMm * dotsY));
    painter.restore();
  }

  painter.setPen(Qt::black);
  for (const PlacedText& text : page.texts) {
    if (text.text.isEmpty()) continue;
    const FontCache::Entry& font = fonts.Get(text.font);
    QString shown = text.text;
    // The limit is in pixels: 30 mm at 47.24 pixels per mm allows about 1417 pixels before the
    // text is cut with an ellipsis.
    if (text.widthMm) shown = font.metrics.elidedText(shown, Qt::ElideRight, *text.widthMm * dotsX);
    const double width = font.metrics.horizontalAdvance(shown);
    double left = originX + text.anchorXMm * dotsX;
    // The width used is that of the elided text. A 200-pixel text anchored at 2000 starts at 1800
    // when right-aligned and at 1900 when centred.
    if (text.align == HAlign::Right)
      left -= width;
    else if (text.align == HAlign::Center)
      left -= width / 2;
    painter.setFont(font.font);
    // drawText at a point places the baseline there, so the ascent is added to put the text's top
    // at topMm.
    painter.drawText(QPointF(left, originY + text.topMm * dotsY + font.metrics.ascent()), shown);
  }
}

}  // namespace

bool PaintPages(QPainter& painter, QPrinter& printer, const LaidOutReport& report,
                const PageProgress& progress, int first, int last) {
  FontCache fonts(painter.device());
  const int count = static_cast<int>(report.pages.size());
  // A report without pages paints nothing and counts as finished.
  if (count == 0) return true;
  first = std::clamp(first, 0, count - 1);
  // A negative last means through the final page; otherwise both ends are kept inside the report,
  // and last never falls below first. With 5 pages, first 3 and last -1 print pages 3 and 4,
  // reporting progress (0, 2), (1, 2) and finally (2, 2).
  last = last < 0 ? count - 1 : std::clamp(last, first, count - 1);
  for (int i = first; i <= last; ++i) {
    // A false answer from progress stops the run before that page is painted.
    if (progress && !progress(i - first, last - first + 1)) return false;
    // The printer starts on its first page, so a new page is requested only between pages.
    if (i > first) printer.newPage();
    PaintPage(painter, report, report.pages[i], fonts);
  }
  if (progress) progress(last - first + 1, last - first + 1);
  return true;
}

void WritePdf(const LaidOutReport& report, const QString& path) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  SetUpPrinter(printer, report);
  QPainter painter;
  // A file that cannot be opened, or cannot be finished when painting ends, is reported as a
  // ReportError naming its path.
  if (!painter.begin(&printer))
    throw ReportError("Fisierul \"" + path.toStdString() + "\" nu poate fi scris");
  PaintPages(painter, printer, report);
  if (!painter.end())
    throw ReportError("Fisierul \"" + path.toStdString() + "\" nu poate fi scris");
}

}  // namespace lumi::print
