// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "export/transcript.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QIODevice>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace orvalen::exporting {

namespace {

// Besides the HTML escaping, line breaks become <br>, so a note written over several lines keeps
// them on the page and in the PDF.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// The course title and the ISO date (yyyy-MM-dd) joined by a middle dot. It is used for the HTML
// title, the PDF metadata and every PDF page header.
QString heading(const ExportSelection &selection, const QDate &date)
{
    return QStringLiteral("%1 · %2").arg(selection.title, date.toString(Qt::ISODate));
}

// The sentences as rich text both the page and the PDF use: a table keeps
// the numbers in a column of their own, which Qt's text layout prints well.
QString sentencesTable(const ExportSelection &selection, bool forPrint)
{
    // The print layout uses tighter cell padding (4) than the web page (6). The number column is
    // given 8% of the width.
    QString html = QStringLiteral("<table class=\"sentences\" cellspacing=\"0\" cellpadding=\"%1\" width=\"100%\">\n")
                       .arg(forPrint ? 4 : 6);
    for (const ExportSentence &s : selection.sentences) {
        html += QStringLiteral("<tr><td class=\"n\" valign=\"top\" width=\"8%\">%1.</td><td>"
                               "<div class=\"en\">%2</div><div class=\"zh\">%3</div>")
                    .arg(s.number)
                    .arg(escaped(s.english), escaped(s.chinese));
        // A note that is empty or only whitespace adds no row part, so no blank italic line
        // appears.
        if (!s.note.trimmed().isEmpty())
            html += QStringLiteral("<div class=\"note\">%1</div>").arg(escaped(s.note));
        html += QStringLiteral("</td></tr>\n");
    }
    return html + QStringLiteral("</table>\n");
}

} // namespace

// <title> gets the escaped heading with the date, while <h1> shows only the course name, with the
// date in a paragraph of its own. The arg() call fills %1 to %4 in one pass.
QByteArray transcriptHtml(const ExportSelection &selection, const QDate &date)
{
    const QString title = escaped(heading(selection, date));
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>%1</title>\n"
               "<style>\nbody{font-family:sans-serif;max-width:46em;margin:2em auto;padding:0 1em;line-height:1.5}\n"
               "td{vertical-align:top;border-bottom:1px solid #ddd}\n.n{color:#888;text-align:right;width:3em}\n"
               ".en{font-size:1.1em}\n.zh{color:#333}\n.note{color:#666;font-style:italic;font-size:.9em}\n"
               "</style>\n</head>\n<body>\n<h1>%2</h1>\n<p class=\"date\">%3</p>\n%4</body>\n</html>\n")
        .arg(title, escaped(selection.title), date.toString(Qt::ISODate), sentencesTable(selection, false))
        .toUtf8();
}

// The table is laid out once as a QTextDocument at the writer's 300 dpi, with its page height
// reduced by a header band. Each PDF page then draws its header and the document slice for that
// page, shifted up by the page's offset.
bool writeTranscriptPdf(const ExportSelection &selection, const QDate &date, QIODevice *device,
                        const std::function<void(int, int)> &progress, const std::atomic<bool> *cancel, QString *error)
{
    QPdfWriter writer(device);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 16, 18, 16),
                                     QPageLayout::Millimeter));
    writer.setResolution(300);
    writer.setTitle(heading(selection, date));
    writer.setCreator(QStringLiteral("Orvalen"));

    const QRectF page = writer.pageLayout().paintRectPixels(writer.resolution());
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSizeF(11);
    QFont headerFont = font;
    headerFont.setPointSizeF(9);
    // The metrics are taken on the writer so the height is in its 300 dpi pixels. The band is 2.2
    // header lines, of which the text uses 70% and the rule sits at 75%.
    const qreal headerHeight = QFontMetricsF(headerFont, &writer).height() * 2.2;

    QTextDocument doc;
    // The paint device must be set before setHtml and setPageSize, so the layout measures fonts at
    // printer resolution rather than screen resolution.
    doc.documentLayout()->setPaintDevice(&writer);
    doc.setDefaultFont(font);
    doc.setDefaultStyleSheet(QStringLiteral(".n{color:#777777} .zh{color:#222222} "
                                            ".note{color:#555555;font-style:italic;font-size:9pt}"));
    doc.setHtml(sentencesTable(selection, true));
    // Giving the document a page size makes it paginate, so pageCount() on the next line reflects
    // the height left below the header.
    doc.setPageSize(QSizeF(page.width(), page.height() - headerHeight));
    const int pages = doc.pageCount();
    const qreal pageHeight = page.height() - headerHeight;

    QPainter painter;
    // begin() fails when the device cannot be written to. The device's own error text is passed
    // on.
    if (!painter.begin(&writer)) {
        *error = device->errorString();
        return false;
    }
    for (int i = 0; i < pages; ++i) {
        // Cancel is checked before each page. The painter is ended first so the writer is closed
        // before returning.
        if (cancel && cancel->load()) {
            painter.end();
            *error = QStringLiteral("cancelled");
            return false;
        }
        // The writer starts on page one, so a new page is requested only from the second page on.
        if (i > 0)
            writer.newPage();
        painter.save();
        painter.setFont(headerFont);
        painter.setPen(QColor(0x55, 0x55, 0x55));
        const QRectF header(0, 0, page.width(), headerHeight * 0.7);
        painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, heading(selection, date));
        painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1 / %2").arg(i + 1).arg(pages));
        painter.drawLine(QPointF(0, headerHeight * 0.75), QPointF(page.width(), headerHeight * 0.75));
        painter.restore();
        painter.save();
        // For page i the document is shifted up by i × pageHeight and down by the header. With i =
        // 1 its content from y = P to 2P lands just under the header.
        painter.translate(0, headerHeight - i * pageHeight);
        QAbstractTextDocumentLayout::PaintContext context;
        // The clip is in document coordinates, after the translate, so exactly one page's slice of
        // the table is painted.
        context.clip = QRectF(0, i * pageHeight, page.width(), pageHeight);
        context.palette.setColor(QPalette::Text, Qt::black);
        painter.setClipRect(context.clip);
        doc.documentLayout()->draw(&painter, context);
        painter.restore();
        if (progress)
            progress(i + 1, pages);
    }
    // end() finishes the PDF on the device. If the device gives no error text, a fixed message is
    // used instead.
    if (!painter.end()) {
        *error =
            device->errorString().isEmpty() ? QStringLiteral("the PDF could not be written") : device->errorString();
        return false;
    }
    return true;
}

} // namespace orvalen::exporting
