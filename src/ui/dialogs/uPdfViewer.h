#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class TPdfView;
struct TPdfHits;

/// Reads a document's file inside the program: a PDF or a picture in the page view, with zoom, page jump,
/// search (Ctrl+F, F3, Shift+F3) and copying. The file is held in memory only and never written anywhere.
/// Other file types get a message instead.
class TPdfViewer : public QWidget
{
    Q_OBJECT

public:
    explicit TPdfViewer(QWidget* AParent = nullptr);

    [[nodiscard]] TPdfView* View() const { return FView; }

    /// Shows the file by its extension (".pdf", ".png", ...).
    void ShowFile(const QString& AFileExt, const QByteArray& AData);
    /// Shows the text instead of pages (the file is on its way, or cannot be shown).
    void ShowMessage(const QString& AText);
    /// The message shown instead of pages; empty while pages are shown.
    [[nodiscard]] QString MessageText() const;
    /// The status line: search results, copying.
    [[nodiscard]] QString StatusText() const;

    void FindNext();
    void FindPrevious();

private:
    void Opened();
    void StartFind(bool AForward);
    void TakeHits(const QString& AText, const TPdfHits& AHits);
    void ShowPageNumber(int APage);
    void ShowZoom(double AZoom);
    void SetStatus(const QString& AText);

    TPdfView* FView;
    QStackedWidget* FStack;
    QLabel* FMessage;
    QSpinBox* FPage;
    QLabel* FPageCount;
    QLabel* FZoom;
    QToolButton* FFitWidth;
    QToolButton* FFitPage;
    QLineEdit* FFind;
    QLabel* FStatus;
    /// Which way the search under way goes, to pick the first or the last hit of the page found.
    bool FFindForward = true;
    /// The text the marked hits are of.
    QString FHitText;
};
