#pragma once

#include "fDialogEditBase.h"

class QSplitter;
class TfamListBriefcaseTabs;
class TfamListDocuments;

/// A briefcase: its meta data, and on "Dokumente" its register tabs with the documents of the tab chosen.
class TfrmDialogEditBriefcase : public TfrmDialogEditBase
{
    Q_OBJECT

public:
    explicit TfrmDialogEditBriefcase(const TWindowServices& AServices, QWidget* AOwner);

    [[nodiscard]] TfamListBriefcaseTabs* ListTabs() const { return FListTabs; }
    [[nodiscard]] TfamListDocuments* ListDocuments() const { return FListDocuments; }
    /// Shows the briefcase's tabs and asks for the documents of the first.
    void RenderTabs(const QByteArray& AStream, const QString& AGuid);

protected:
    void RequestTabData(QWidget* ATab, bool AForce) override;

private:
    /// Requests the documents of the tab list's current row (tab 0 when the briefcase has none).
    void RequestDocuments();

    QWidget* FTabDocuments = nullptr;
    TfamListBriefcaseTabs* FListTabs = nullptr;
    TfamListDocuments* FListDocuments = nullptr;
};
