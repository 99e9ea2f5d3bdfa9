// Offline reading: what a user opened stays readable without the server, from the encrypted data database.
#include "TestLogin.h"

#include "TestDemoServer.h"

#include "app/uAnswerCache.h"
#include "app/uFluxActions.h"
#include "app/uOfflinePins.h"
#include "core/uAppComServerCmdConsts.h"
#include "ui/dialogs/fDialogEditDocument.h"
#include "ui/dialogs/fDialogSettings.h"
#include "ui/dialogs/uOfflinePinButton.h"
#include "ui/dialogs/uOfflineSettings.h"
#include "ui/dialogs/uPdfViewer.h"
#include "ui/lists/eListFolderObjects.h"
#include "ui/lists/eListWorkflows.h"
#include "widgets/uOfflineNotice.h"

#include <QDirIterator>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

namespace {
// Wait used for server round trips, such as fetching the document's file.
constexpr int cServerWaitMs = 15000;
// Kept as text because cache keys take it as a string; the dialog opener gets it via toInt.
const QString cDocument = QStringLiteral("6001");

// The server is held by unique_ptr so a test can destroy it to go offline and later start a new
// one.
class Offline : public TLoginFixture
{
protected:
    void SetUp() override
    {
        TLoginFixture::SetUp();
        // Unlike LockAndReset, the server is checked after the base SetUp.
        ASSERT_TRUE(FServer->Running());
    }

    /// Logs in (creating the password on the first start) and points the program at the demo server.
    void LogIn(bool AFirst)
    {
        // Only the first start creates the password and dispatches the server settings. Later
        // starts rebuild the forms and unlock, using the settings already stored.
        if (AFirst) {
            CreateAndLogIn();
            Dispatcher().FluxDispatch(
                std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, FServer->Settings()));
        } else {
            Flow().CreateForms();
            EnterPassword(cGoodPassword);
        }
        ASSERT_NE(MainWindow(), nullptr);
        ASSERT_EVENTUALLY(MainWindow()->isVisible());
    }

    /// The program ends and starts again on the same data folder.
    void Restart()
    {
        // Queued answers are emptied so none left from before the restart is used after it.
        StopModules();
        StartModules();
        TMessageDialogs::SetNextAnswers({});
    }

    QListWidget* Menu(const char* ATab) { return Child<QListWidget>(Child(MainWindow(), ATab), "lbMenu"); }
    void ClickMenuItem(const char* ATab, const QString& AName)
    {
        QListWidget* menu = Menu(ATab);
        ASSERT_NE(menu, nullptr);
        // Items are matched by their navigation name role, not their text. The click lands 30
        // pixels in from the left edge at the row's vertical centre, after scrolling the item into
        // view. A missing name fails the test and prints the name.
        for (int i = 0; i < menu->count(); ++i) {
            if (menu->item(i)->data(cNavigationNameRole).toString() != AName)
                continue;
            menu->scrollToItem(menu->item(i));
            const QRect rect = menu->visualItemRect(menu->item(i));
            QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 30, rect.center().y()));
            return;
        }
        ADD_FAILURE() << AName.toStdString();
    }
    // Each call clicks the inbox again; the tests use this to load it anew, for instance once the
    // server is back.
    TfamListBase* Inbox()
    {
        Click(MainWindow(), "btnMainWorkflow");
        ClickMenuItem("tabWorkflow", QStringLiteral("lbiInbox"));
        return Child<TfamListBase>(MainWindow(), "famListWorkflows");
    }
    /// The subjects of the inbox's rows.
    static QStringList Names(const TfamListBase* AList)
    {
        QStringList names;
        // A missing column gives -1, which ends the loop at once and yields an empty list.
        const int column = AList->MemTable()->FindColumn(QStringLiteral("Betreff"));
        for (int row = 0; column >= 0 && row < AList->MemTable()->RecordCount(); ++row)
            names.append(AList->MemTable()->AsString(row, column));
        return names;
    }
    static bool NoticeShown(QWidget* AWindow)
    {
        auto* notice = AWindow->findChild<TOfflineNotice*>(QStringLiteral("lblOfflineNotice"));
        // The notice must exist, be visible and start with the offline prefix.
        return notice && notice->isVisible() && notice->text().startsWith(QStringLiteral("Offline – Stand vom "));
    }
    static bool NoticeHidden(QWidget* AWindow)
    {
        auto* notice = AWindow->findChild<TOfflineNotice*>(QStringLiteral("lblOfflineNotice"));
        // A window without the notice counts as neither shown nor hidden.
        return notice && !notice->isVisible();
    }

    /// Opens the document's dialog on its file; true once the file has come (from the server or a copy).
    TfrmDialogEditDocument* OpenDocument()
    {
        FModules->Openers().OpenDocumentDialog(nullptr, cDocument.toInt(), {cDocument.toInt()});
        TfrmDialogEditDocument* dialog = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if ((dialog = qobject_cast<TfrmDialogEditDocument*>(window)) && dialog->isVisible())
                        return true;
                return false;
            },
            cWaitMs));
        if (!dialog)
            return nullptr;
        // The spy is set up before the tab switch, so the file request that the switch starts is
        // recorded.
        QSignalSpy finished(&Dispatcher(), &TdmMain::RequestFinished);
        auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("tabControlEdit"));
        tabs->setCurrentWidget(dialog->findChild<QWidget*>(QStringLiteral("tabDocument")));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // The wait ends at the first recorded file-open call. The result is true only when
                // that call's fourth argument is false.
                for (const QList<QVariant>& call : std::as_const(finished))
                    if (call.at(0).toInt() == cCmdDocumentFileOpen)
                        return !call.at(3).toBool();
                return false;
            },
            cServerWaitMs));
        return dialog;
    }
    // Cache keys are built with the dispatcher's current offline scope.
    [[nodiscard]] QString Scope() { return Dispatcher().OfflineScope(); }

    std::unique_ptr<TDemoServerProcess> FServer = std::make_unique<TDemoServerProcess>();
};

TEST_F(Offline, ListsAndTheDocumentComeFromTheCopiesWhileTheServerIsGoneAndTheFreshDataReplacesThem)
{
    LogIn(true);
    TfamListBase* inbox = Inbox();
    ASSERT_EVENTUALLY(inbox->MemTable()->RecordCount() > 0);
    // Kept to compare the offline copy and the later fresh answer against it.
    const QStringList online = Names(inbox);
    ASSERT_FALSE(online.isEmpty());
    ASSERT_FALSE(online.first().isEmpty());
    EXPECT_TRUE(NoticeHidden(inbox));
    TfrmDialogEditDocument* dialog = OpenDocument();
    ASSERT_NE(dialog, nullptr);
    const QString name = Child<QLineEdit>(dialog, "editName")->text();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(NoticeHidden(dialog));

    // A day later, in the train: no server, a new start of the program.
    const int port = FServer->Port();
    // Destroying the process takes the server away.
    FServer.reset();
    Restart();
    LogIn(false);
    inbox = Inbox();
    ASSERT_EVENTUALLY(NoticeShown(inbox));
    EXPECT_EQ(Names(inbox), online);
    dialog = OpenDocument();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Child<QLineEdit>(dialog, "editName")->text(), name);
    EXPECT_EVENTUALLY(NoticeShown(dialog));
    auto* viewer = Child<TPdfViewer>(dialog, "pdfViewer");
    ASSERT_NE(viewer, nullptr);
    // The viewer must no longer be waiting for the file.
    EXPECT_NE(viewer->MessageText(), QStringLiteral("Die Datei wird geladen …"));
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty())
        << TMessageDialogs::ShownMessages().join(u'|').toStdString();
    dialog->close();

    // Back at the office: the server answers again, with other data than the copy holds.
    IAnswerCache* cache = Dispatcher().AnswerCache();
    ASSERT_NE(cache, nullptr);
    // The inbox copy is overwritten with empty data. A non-empty copy afterwards can then only
    // come from the fresh answer.
    cache->Store(TAnswerKey{Scope(), cCmdWorkflowInbox, {}, {}}, QByteArray());
    FServer = std::make_unique<TDemoServerProcess>(QStringList{QStringLiteral("--port"), QString::number(port)});
    ASSERT_TRUE(FServer->Running());
    inbox = Inbox();
    // The empty copy comes first and hides the notice; then the fresh answer fills the list.
    ASSERT_EVENTUALLY(NoticeHidden(inbox) && inbox->MemTable()->RecordCount() > 0);
    EXPECT_EQ(Names(inbox), online);
    ASSERT_EVENTUALLY(Dispatcher().RequestsUnderWay() == 0);
    // Once no request is left, the cache holds the fresh answer in place of the empty copy.
    EXPECT_FALSE(cache->Lookup(TAnswerKey{Scope(), cCmdWorkflowInbox, {}, {}})->Data.isEmpty());
}

TEST_F(Offline, APinnedDocumentIsListedAndStaysWhenTheBoundIsFull)
{
    LogIn(true);
    TfrmDialogEditDocument* dialog = OpenDocument();
    ASSERT_NE(dialog, nullptr);
    auto* pin = Child<TOfflinePinButton>(dialog, "btnOfflinePin");
    ASSERT_NE(pin, nullptr);
    EXPECT_FALSE(pin->isChecked());
    const QString title = Child<QLineEdit>(dialog, "editName")->text();
    // The spy is set before the click; the count check covers an emission during the click itself.
    QSignalSpy kept(pin, &TOfflinePinButton::KeepFinished);
    QTest::mouseClick(pin, Qt::LeftButton);
    ASSERT_TRUE(kept.count() > 0 || kept.wait(cServerWaitMs));
    // The first argument of the first emission is checked; when it is false, the pin's last
    // outcome is printed.
    EXPECT_TRUE(kept.first().at(0).toBool()) << pin->LastOutcome().toStdString();
    EXPECT_TRUE(pin->isChecked());
    dialog->close();

    // Everything else goes when the bound shrinks to nothing; the pinned document stays readable.
    IAnswerCache* cache = Dispatcher().AnswerCache();
    // Loaded so that an unpinned copy exists for the bound to drop.
    Inbox();
    ASSERT_EVENTUALLY(cache->Lookup(TAnswerKey{Scope(), cCmdWorkflowInbox, {}, {}}).has_value());
    // A bound of zero drops every unpinned copy at once. The document's meta, preview and file
    // copies stay because the document is pinned.
    cache->SetLimitBytes(0);
    EXPECT_FALSE(cache->Lookup(TAnswerKey{Scope(), cCmdWorkflowInbox, {}, {}}).has_value());
    for (const int32_t cmd : {cCmdDocumentMeta, cCmdDocumentPreview, cCmdDocumentFileOpen})
        EXPECT_TRUE(cache->Lookup(TAnswerKey{Scope(), cmd, cDocument, {}}).has_value()) << cmd;

    Click(MainWindow(), "btnMainReferences");
    // The offline entry lists the pinned objects: one row, carrying the document's id and title.
    ClickMenuItem("tabReferences", QStringLiteral("lbiOffline"));
    auto* list = Child<TfamListFolderObjects>(MainWindow(), "famListFolderObjects");
    ASSERT_EVENTUALLY(list->MemTable()->RecordCount() == 1);
    EXPECT_EQ(list->MemTable()->FieldAsInteger(QStringLiteral("Bold_ID")), cDocument.toInt());
    EXPECT_EQ(list->MemTable()->FieldAsString(QStringLiteral("Name")), title);

    // Unpinned, the document's copies are ordinary ones and go as the bound demands.
    TOfflinePins(Dispatcher()).Release(cOfflineKindDocument, cDocument.toInt());
    EXPECT_FALSE(cache->Lookup(TAnswerKey{Scope(), cCmdDocumentFileOpen, cDocument, {}}).has_value());
    // Clicked again so the list reloads without the released document.
    ClickMenuItem("tabReferences", QStringLiteral("lbiOffline"));
    EXPECT_EVENTUALLY(list->MemTable()->RecordCount() == 0);
}

TEST_F(Offline, TheSettingsShowTheSizeUsedBoundTheCopiesAndClearThemAfterAskingWithNoAsDefault)
{
    LogIn(true);
    TfamListBase* inbox = Inbox();
    ASSERT_EVENTUALLY(inbox->MemTable()->RecordCount() > 0);
    ASSERT_EVENTUALLY(Dispatcher().RequestsUnderWay() == 0);
    IAnswerCache* cache = Dispatcher().AnswerCache();
    // Read after all requests have ended, so the size no longer changes during the checks.
    const qint64 used = cache->UsedBytes();
    ASSERT_GT(used, 0);

    FModules->Openers().ShowSettingsDialog(MainWindow());
    TfrmDialogSettings* dialog = nullptr;
    // The settings dialog is found as the active modal widget once it shows.
    ASSERT_EVENTUALLY((dialog = QApplication::activeModalWidget()
                                    ? qobject_cast<TfrmDialogSettings*>(QApplication::activeModalWidget())
                                    : nullptr) != nullptr);
    auto* limit = Child<QSpinBox>(dialog, "spinOfflineLimit");
    auto* clear = Child<QToolButton>(dialog, "btnOfflineClear");
    auto* general = Child<QListWidget>(dialog, "lbSettingsGeneral");
    ASSERT_TRUE(limit && clear && general);
    QListWidgetItem* clearItem = nullptr;
    // The clear entry is found by its user-role name, not its text. Its text ends with the used
    // size.
    for (int row = 0; row < general->count(); ++row)
        if (general->item(row)->data(Qt::UserRole).toString() == QStringLiteral("lbiOfflineClear"))
            clearItem = general->item(row);
    ASSERT_NE(clearItem, nullptr);
    EXPECT_EQ(limit->value(), 500);
    EXPECT_TRUE(clearItem->text().endsWith(TOfflineSettings::UsedDetail(used))) << clearItem->text().toStdString();

    // With no, nothing is cleared and exactly one box is shown. With yes, the size drops to zero.
    TMessageDialogs::SetNextAnswers({mrNo});
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(cache->UsedBytes(), used);
    ASSERT_EQ(TMessageDialogs::ShownMessages().size(), 1);
    EXPECT_TRUE(TMessageDialogs::ShownMessages().first().startsWith(QStringLiteral("Alle offline gespeicherten")));
    TMessageDialogs::SetNextAnswers({mrYes});
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(cache->UsedBytes(), 0);
    EXPECT_TRUE(clearItem->text().endsWith(TOfflineSettings::UsedDetail(0)));

    // The spin box counts in units of 1024 × 1024 bytes and is applied on Done. A value of 1
    // becomes a bound of 1048576 bytes, and the default 500 is read the same way.
    limit->setValue(1);
    QTest::mouseClick(Child<QToolButton>(dialog, "btnDone"), Qt::LeftButton);
    EXPECT_EQ(cache->LimitBytes(), 1024 * 1024);
}

/// The files of the data folder, every byte of them.
QByteArray DataFolderBytes(const QString& AFolder)
{
    // Hidden files and subfolders are included; files that cannot be opened are skipped.
    QByteArray all;
    QDirIterator files(AFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

TEST_F(Offline, NothingOfTheCopiesIsInTheClearAndAResetLeavesNoneOfThem)
{
    LogIn(true);
    TfamListBase* inbox = Inbox();
    ASSERT_EVENTUALLY(inbox->MemTable()->RecordCount() > 0);
    ASSERT_NE(OpenDocument(), nullptr);
    IAnswerCache* cache = Dispatcher().AnswerCache();
    const std::optional<TCachedAnswer> list = cache->Lookup(TAnswerKey{Scope(), cCmdWorkflowInbox, {}, {}});
    const std::optional<TCachedAnswer> file = cache->Lookup(TAnswerKey{Scope(), cCmdDocumentFileOpen, cDocument, {}});
    ASSERT_TRUE(list.has_value());
    ASSERT_TRUE(file.has_value());

    // Markers that the copies really hold: a row's name in the encodings a stream may use, and a piece of the file.
    const QString name = Names(inbox).value(0);
    // A very short name could turn up among other bytes by chance.
    ASSERT_GE(name.size(), 6);
    // The name's UTF-16 code units, in host byte order.
    const QByteArray utf16(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
    QList<QByteArray> markers{name.toUtf8(), utf16, file->Data.mid(file->Data.size() / 2, 48)};
    // At least one encoding of the name is in the stored copy, so its absence on disk below means
    // it is encrypted.
    ASSERT_TRUE(list->Data.contains(markers.at(0)) || list->Data.contains(markers.at(1)));
    ASSERT_EQ(markers.at(2).size(), 48);

    // Logging out keeps the copies: they belong to this device's encrypted store.
    Dispatcher().Disconnect();
    EXPECT_TRUE(cache->Lookup(TAnswerKey{Scope(), cCmdWorkflowInbox, {}, {}}).has_value());
    // The bytes are read after the modules stop, so the files are as they stay on disk.
    StopModules();
    const QByteArray atRest = DataFolderBytes(DataFolder());
    ASSERT_GT(atRest.size(), 0);
    for (const QByteArray& marker : std::as_const(markers))
        EXPECT_FALSE(atRest.contains(marker)) << marker.toHex().toStdString();

    StartModules();
    Flow().CreateForms();
    // The reset takes no old password. If it leaves the data database closed, an unlock with the
    // new password opens it.
    Session().ResetPassword(cOtherGoodPassword, cOtherGoodPassword);
    if (!Database().DataDB().Connected())
        Session().Unlock(cOtherGoodPassword);
    // Fetched again, since the restart built a new cache.
    cache = Dispatcher().AnswerCache();
    EXPECT_EQ(cache->UsedBytes(), 0);
    EXPECT_FALSE(cache->Lookup(TAnswerKey{Scope(), cCmdWorkflowInbox, {}, {}}).has_value());
    EXPECT_TRUE(cache->Pins(Scope()).isEmpty());
}

} // namespace
