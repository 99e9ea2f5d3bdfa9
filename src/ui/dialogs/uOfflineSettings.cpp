/*
 * Builds and runs the offline rows of the settings list: a spin box for the size bound in MB, and
 * a clear button whose row detail shows the bytes used. Load reads the bound from the answer cache
 * into the spin box and remembers it. Save writes it back only when the value differs. ShowUsed
 * refreshes the detail line after loading or clearing. Each cache access first checks that the
 * cache pointer is set and Available; otherwise the controls are disabled and the default bound is
 * shown.
 */
#include "uOfflineSettings.h"

#include "app/uAnswerCache.h"
#include "core/uExceptions.h"
#include "uSettingsListBox.h"
#include "widgets/uMessageDialogs.h"

#include <QListWidget>
#include <QListWidgetItem>
#include <QLocale>
#include <QSpinBox>
#include <QToolButton>

namespace {
// Bytes per MB, used both to show the stored bound in MB and to turn the spin value back into
// bytes.
constexpr qint64 cMegabyte = 1024 * 1024;
// Beyond this the bound is of no use on a desktop: the copies would outgrow any data disk first.
constexpr int cMaximumLimitMB = 1024 * 1024;
} // namespace

TOfflineSettings::TOfflineSettings(QWidget* AOwner, QListWidget* AListBox, IAnswerCache* ACache)
    : QObject(AOwner)
    , FCache(ACache)
{
    FSpinLimit = NewSettingsSpin(AOwner, QStringLiteral("spinOfflineLimit"), 0, cMaximumLimitMB);
    FSpinLimit->setSuffix(QStringLiteral(" MB"));
    FSpinLimit->setAccessibleName(QStringLiteral("Offline-Speicher in MB"));
    FBtnClear = new QToolButton(AOwner);
    FBtnClear->setObjectName(QStringLiteral("btnOfflineClear"));
    FBtnClear->setText(QStringLiteral("Löschen"));
    FBtnClear->setAccessibleName(QStringLiteral("Offline-Daten löschen"));
    connect(FBtnClear, &QToolButton::clicked, this, &TOfflineSettings::ClearCopies);

    AddSettingsHeader(AListBox, QStringLiteral("Offline"));
    AddSettingsItem(AListBox, QStringLiteral("lbiOfflineLimit"), QStringLiteral("Offline-Speicher"),
                    QStringLiteral("Geöffnete Listen und Dokumente bleiben bis zu dieser Größe ohne Server lesbar"),
                    {FSpinLimit});
    FItemClear = AddSettingsItem(AListBox, QStringLiteral("lbiOfflineClear"), QStringLiteral("Offline-Daten löschen"),
                                 UsedDetail(0), {FBtnClear});
}

QString TOfflineSettings::UsedText(qint64 ABytes)
{
    return QLocale().formattedDataSize(ABytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString TOfflineSettings::UsedDetail(qint64 ABytes)
{
    return QStringLiteral("Belegt: %1, verschlüsselt auf diesem Gerät").arg(UsedText(ABytes));
}

void TOfflineSettings::Load()
{
    const bool usable = FCache && FCache->Available();
    FSpinLimit->setEnabled(usable);
    FBtnClear->setEnabled(usable);
    const qint64 limit = usable ? FCache->LimitBytes() : cDefaultOfflineLimitBytes;
    // The bound is shown in whole MB, rounded down and kept within the spin's range. For example,
    // a stored 1572864 bytes (1.5 MB) shows as 1 MB.
    FLoadedLimitMB = int(qBound(qint64(0), limit / cMegabyte, qint64(cMaximumLimitMB)));
    FSpinLimit->setValue(FLoadedLimitMB);
    ShowUsed();
}

void TOfflineSettings::Save()
{
    // Nothing is written while the spin still shows the loaded value, so a bound that was rounded
    // down on loading is not overwritten with its rounded value.
    if (!FCache || !FCache->Available() || FSpinLimit->value() == FLoadedLimitMB)
        return;
    // The value is widened to qint64 before multiplying: the largest spin value, 1048576 MB, gives
    // 2^40 bytes, which is beyond int.
    FCache->SetLimitBytes(qint64(FSpinLimit->value()) * cMegabyte);
    FLoadedLimitMB = FSpinLimit->value();
}

void TOfflineSettings::ShowUsed()
{
    // The row's detail line says it; a label beside the row would crowd its text in narrow windows.
    const qint64 used = FCache && FCache->Available() ? FCache->UsedBytes() : 0;
    FItemClear->setText(QStringLiteral("Offline-Daten löschen\n") + UsedDetail(used));
}

void TOfflineSettings::ClearCopies()
{
    TMessageDialogs::ConfirmYesNo(
        QStringLiteral("Alle offline gespeicherten Listen und Dokumente dieses Geräts löschen? Angeheftete "
                       "Dokumente und Mappen sind danach nur noch mit dem Server lesbar."),
        TMsgDlgType::mtConfirmation,
        [this] {
            try {
                if (FCache)
                    FCache->Clear();
            } catch (const Exception& e) {
                TMessageDialogs::Error(QStringLiteral("Die Offline-Daten konnten nicht gelöscht werden: ") +
                                       e.Message());
            }
            // The used size is shown again whether clearing worked or failed.
            ShowUsed();
        },
        {}, TDefaultAnswer::daSafe);
}
