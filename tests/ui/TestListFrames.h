#pragma once

#include "net/uMemTable.h"
#include "ui/lists/eListBase.h"

#include "TestServices.h"

#include "uDatasetWriter.h"

#include <QDir>
#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

/// A dataset stream with one table of the columns and rows.
inline QByteArray MakeStream(const QList<TWriterColumn>& AColumns, const QList<QList<QVariant>>& ARows)
{
    return WriteDatasetStream({MakeWriterTable(QStringLiteral("Liste"), AColumns, ARows)});
}

inline TWriterColumn IntColumn(const char* AName)
{
    return {QString::fromUtf8(AName), TWriterType::Int32, 0};
}

inline TWriterColumn StrColumn(const char* AName, int32_t ASize = 255)
{
    return {QString::fromUtf8(AName), TWriterType::WideString, ASize};
}

inline TWriterColumn DateTimeColumn(const char* AName)
{
    return {QString::fromUtf8(AName), TWriterType::DateTime, 0};
}

/// The texts and icon of an item, by text object name.
inline QString ItemText(const TfamListBase& AFrame, int ARow, const QString& AObject)
{
    TListItemContent content;
    AFrame.GetItemContent(ARow, content);
    const int index = AFrame.ItemLayout().IndexOf(AObject);
    return index < 0 ? QStringLiteral("<no object %1>").arg(AObject) : content.Texts[static_cast<size_t>(index)];
}

inline int ItemIcon(const TfamListBase& AFrame, int ARow)
{
    TListItemContent content;
    AFrame.GetItemContent(ARow, content);
    return content.Icon;
}

/// Item height of a row by the list's height rule at the list's current width.
inline int ItemHeight(const TfamListBase& AFrame, int ARow)
{
    return AFrame.ListView()->ItemDelegate()->RowHeight(ARow);
}

/// German dates and times, whatever the machine's locale is.
class TGermanLocale
{
public:
    TGermanLocale()
        : FOld(QLocale())
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~TGermanLocale() { QLocale::setDefault(FOld); }
    TGermanLocale(const TGermanLocale&) = delete;
    TGermanLocale& operator=(const TGermanLocale&) = delete;

private:
    QLocale FOld;
};

/// With QUENOR_SCREENSHOT_DIR set, the frame is saved there as <component name>.png for a person to look at.
inline void SaveScreenshot(QWidget& AFrame, const QString& ASuffix = {})
{
    const QString folder = qEnvironmentVariable("QUENOR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(AFrame.objectName() + ASuffix + QStringLiteral(".png"));
    EXPECT_TRUE(AFrame.grab().save(file)) << file.toStdString();
}

/// A test of list frames with services of its own.
class TListFrameTest : public testing::Test
{
protected:
    [[nodiscard]] const TWindowServices& Services() const { return FServices.Services; }
    [[nodiscard]] TRecordingOpeners& Openers() { return FServices.Openers; }

    TTestWindowServices FServices;
};
