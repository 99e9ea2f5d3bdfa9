#include "uPdfAssembly.h"

#include "core/uExceptions.h"
#include "core/uSupport.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <vector>

QByteArray TPdfAssembly::Assemble(const QByteArray& ASource, const QList<int>& APages, const QString& ATitle)
{
    try {
        // qpdf reads the bytes in place, and the copied pages' streams are read from them only when written.
        QPDF input;
        input.setSuppressWarnings(true);
        input.processMemoryFile("Dokument", ASource.constData(), static_cast<size_t>(ASource.size()));
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(input).getAllPages();

        QPDF output;
        output.setSuppressWarnings(true);
        output.emptyPDF();
        QPDFPageDocumentHelper outputPages(output);
        for (const int number : APages) {
            if (number < 1 || static_cast<size_t>(number) > pages.size())
                throw Exception(QStringLiteral("Das Dokument hat keine Seite %1.").arg(number));
            // A page copied before is added again as a shallow copy of itself, sharing its content.
            outputPages.addPage(pages[static_cast<size_t>(number) - 1], false);
        }
        if (!ATitle.isEmpty()) {
            QPDFObjectHandle info = output.makeIndirectObject(QPDFObjectHandle::newDictionary());
            info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(ATitle.toStdString()));
            output.getTrailer().replaceKey("/Info", info);
        }

        QPDFWriter writer(output);
        writer.setOutputMemory();
        // Object streams pack the many small dictionaries of the page tree and the fonts.
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return {reinterpret_cast<const char*>(buffer->getBuffer()), static_cast<qsizetype>(buffer->getSize())};
    } catch (const Exception&) {
        throw;
    } catch (const std::exception& e) {
        Log(QStringLiteral("TPdfAssembly.Assemble: %1").arg(QString::fromUtf8(e.what())));
        throw Exception(QStringLiteral("Die Seiten des Dokuments lassen sich nicht übernehmen: Die Datei ist kein "
                                       "lesbares PDF."));
    }
}
