#pragma once

#include "eListBase.h"

/// Contacts of the contact context. Servers below client version 45 send the three name parts instead of
/// DisplayName; Render adapts the columns and the item's name to them.
class TfamListContacts : public TfamListBase
{
    Q_OBJECT

public:
    explicit TfamListContacts(const TWindowServices& AServices, QWidget* AParent = nullptr);

    void EditCurrentObject() override;
    void Render(const QByteArray& AStream, const QString& AGuid) override;
    /// True once the frame shows the name parts of an older server.
    [[nodiscard]] bool NamePartsShown() const { return FNameParts; }
    /// Columns and item layout of a contact list with the component name.
    [[nodiscard]] static TListFrameDef ContactsDef(const QString& AComponentName);

protected:
    TfamListContacts(const TWindowServices& AServices, QWidget* AParent, TListFrameDef ADef);
    void FillItem(int ARow, TListItemContent& AContent) const override;
    [[nodiscard]] QString KindText(int ARow) const;

private:
    void AdaptToOldServer();

    bool FNameParts = false;
};
