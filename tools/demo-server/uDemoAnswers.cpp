#include "uDemoAnswers.h"

#include "core/uExceptions.h"

// Fixed answers until the sample data arrives: every served command gets a small blob naming command and
// expression, the preview a short HTML page, so that clients can tell the answers apart.
QByteArray DemoServerAnswer(int32_t ACmd, const QString& AExpr)
{
    if (ACmd < 1 || ACmd > 40 || ACmd == 16)
        throw Exception(QStringLiteral("Unbekanntes Kommando %1").arg(ACmd));
    if (ACmd == 15)
        return QStringLiteral("<html><body><h1>Vorschau</h1><p>Dokument %1</p></body></html>")
            .arg(AExpr.toHtmlEscaped())
            .toUtf8();
    return QStringLiteral("QUENOR-DEMO %1 %2").arg(ACmd).arg(AExpr).toUtf8();
}
