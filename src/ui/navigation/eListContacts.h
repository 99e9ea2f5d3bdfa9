#pragma once

#include "eListBase.h"

/// Contacts of the contact context. Servers below client version 45 send the three name parts instead of
/// DisplayName; Render adapts the columns and the item's name to them.
class TfamListContacts : public TfamListBase
{
    Q_OBJECT

public:
    explicit TfamListContacts(QWidget* AParent = nullptr);

    void EditCurrentObject() override;
    void Render(const QByteArray& AStream, const QString& AGuid) override;
    /// True once the frame shows the name parts of an older server.
    [[nodiscard]] bool NamePartsShown() const { return FNameParts; }
    /// Columns and item layout of a contact list with the component name.
    [[nodiscard]] static TListFrameDef ContactsDef(const QString& AComponentName);

    /// The client version of the server as far as known (-1 while unknown), read on the GUI thread without
    /// touching the network. Installed by the program; without one the version counts as unknown.
    using TClientVersionSource = std::function<int32_t()>;
    static void SetClientVersionSource(TClientVersionSource ASource);

protected:
    TfamListContacts(QWidget* AParent, TListFrameDef ADef);
    void FillItem(int ARow, TListItemContent& AContent) const override;
    [[nodiscard]] QString KindText(int ARow) const;

private:
    void AdaptToOldServer();
    static TClientVersionSource& ClientVersionSource();

    bool FNameParts = false;
};
