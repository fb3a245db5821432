// Qt's preview, print and save-file dialogs behind the engine's print hooks.
#include <QFileDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "layout.h"
#include "text_fits.h"
#include "platform/strings.h"

namespace rpt {

namespace {
constexpr int kCapExport = 63709;
constexpr int kFilterXlsx = 63705, kFilterOdt = 63706, kFilterPdf = 63707, kFilterPng = 63708;
}  // namespace

// Lays the report out afresh on every call, then paints page by page through RenderPage. False
// when the painter can't start or finish on the printer.
bool PaintToPrinter(Report& report, QPrinter& printer) {
  LayoutData L = LayoutReport(report);
  // Puts the origin at the paper's corner, not the printable area's; RenderPage scales item
  // positions without adding an offset.
  printer.setFullPage(true);
  QPainter p;
  if (!p.begin(&printer)) return false;
  const double dpi = printer.resolution();
  // Shared by the pages of one run, so repeated text in equal boxes is measured once. Its key
  // holds box sizes in device units but not the resolution, so don't keep it across printers.
  TextFits fits;
  for (size_t i = 0; i < L.pages.size(); ++i) {
    // The printer already starts on a page; a call before the first would leave a blank sheet.
    if (i > 0) printer.newPage();
    RenderPage(p, L, static_cast<int>(i), dpi, &fits);
  }
  return p.end();
}

PrintHooks DefaultPrintHooks() {
  PrintHooks h;
  h.preview = [](Report& r) {
    if (IsHeadless()) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(PageLayoutOf(r.Page()));
    QPrintPreviewDialog dlg(&printer);
    dlg.setWindowTitle(QString::fromStdString(pf::LoadStr(63710)));
    // Can fire repeatedly while the dialog is open, with a new layout each time. Capturing `r` by
    // reference works because exec() blocks until closing.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, [&r](QPrinter* pr) { PaintToPrinter(r, *pr); });
    dlg.exec();
    // Means the preview was shown, not that anything was printed.
    return true;
  };
  h.print = [](Report& r, bool showDialog) {
    if (IsHeadless()) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(PageLayoutOf(r.Page()));
    if (showDialog) {
      QPrintDialog dlg(&printer);
      if (dlg.exec() != QDialog::Accepted) return false;
    }
    return PaintToPrinter(r, printer);
  };
  h.chooseExportFile = [](Report&, ExportOption& o) {
    // Headless there is nobody to ask: the proposed name stands.
    if (IsHeadless()) return !o.fileName.empty();
    int filterId = o.kind == kExportXlsx ? kFilterXlsx : o.kind == kExportOdt ? kFilterOdt
                 : o.kind == kExportPng ? kFilterPng : kFilterPdf;
    const char* ext = o.kind == kExportXlsx ? ".xlsx" : o.kind == kExportOdt ? ".odt" : o.kind == kExportPng ? ".png" : ".pdf";
    QString proposed = QString::fromStdString(o.fileName);
    // Ignoring case keeps "Sales.PDF" from becoming "Sales.PDF.pdf".
    if (!proposed.isEmpty() && !proposed.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) proposed += QLatin1String(ext);
    QString chosen = QFileDialog::getSaveFileName(nullptr, QString::fromStdString(pf::LoadStr(kCapExport)), proposed,
                                                  QString::fromStdString(pf::LoadStr(filterId)));
    if (chosen.isEmpty()) return false;
    // The name goes back without its extension: "Sales.pdf" loses 4 characters and becomes
    // "Sales". Any other ending stays.
    if (chosen.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) chosen.chop(static_cast<int>(std::strlen(ext)));
    o.fileName = chosen.toStdString();
    return true;
  };
  return h;
}

}  // namespace rpt
