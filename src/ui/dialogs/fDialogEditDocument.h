#pragma once

#include "fDialogEditBase.h"

#include <QTextBrowser>

#include <memory>

class TFluxShareButton;
class TPdfViewer;
class TfamListBriefcaseTabsLinked;
class TfamListLocalContacts;

/// Shows the server's HTML preview of a document and nothing else: no scripts (the view has none), no
/// resources from the network or the file system (images, style sheets), no link that opens anything.
class TPreviewBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    explicit TPreviewBrowser(QWidget* AParent = nullptr);

    /// Resources the preview asks for (so far refused).
    [[nodiscard]] const QList<QUrl>& RefusedResources() const { return FRefused; }

protected:
    QVariant loadResource(int AType, const QUrl& AName) override;

private:
    QList<QUrl> FRefused;
};

/// One document of the server: its meta data, the preview, the briefcase tabs it is filed in and the local
/// contacts linked to it. The share button in the toolbar opens, saves or prints the file of the document
/// shown at the moment of the click.
class TfrmDialogEditDocument : public TfrmDialogEditBase
{
    Q_OBJECT

public:
    explicit TfrmDialogEditDocument(const TWindowServices& AServices, QWidget* AOwner);
    ~TfrmDialogEditDocument() override;

    [[nodiscard]] TFluxShareButton* ShareButton() const { return FShareButton; }
    [[nodiscard]] TPreviewBrowser* WebBrowser() const { return FWebBrowser1; }
    /// The document's file, read inside the program.
    [[nodiscard]] TPdfViewer* PdfViewer() const { return FPdfViewer; }
    [[nodiscard]] TfamListLocalContacts* ListLocalContacts() const { return FListLocalContacts; }
    [[nodiscard]] TfamListBriefcaseTabsLinked* ListBriefcaseTabs() const { return FListBriefcaseTabs; }
    /// Shows the server's preview HTML, reduced to what the view shows safely (ReduceHtml).
    void RenderPreview(const QByteArray& AStream);

protected:
    void RequestTabData(QWidget* ATab, bool AForce) override;

private:
    QWidget* FTabPreview = nullptr;
    QWidget* FTabBriefcases = nullptr;
    QWidget* FTabContacts = nullptr;
    TPreviewBrowser* FWebBrowser1 = nullptr;
    QWidget* FTabDocument = nullptr;
    TPdfViewer* FPdfViewer = nullptr;
    TfamListLocalContacts* FListLocalContacts = nullptr;
    TfamListBriefcaseTabsLinked* FListBriefcaseTabs = nullptr;
    TFluxShareButton* FShareButton = nullptr;
};
