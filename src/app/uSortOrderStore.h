#pragma once

#include <QString>

class TdmDatabase;

/// Where list frames keep their sort order, one value per frame kind (its component name). The windows
/// hand it to the frames, so that the frames know nothing of the databases.
class ISortOrderStore
{
public:
    virtual ~ISortOrderStore() = default;
    /// The stored value for the frame kind, empty when there is none or the store cannot be read now.
    [[nodiscard]] virtual QString SortOrder(const QString& AFrameName) = 0;
    /// Stores the value; does nothing when the store cannot be written now.
    virtual void SetSortOrder(const QString& AFrameName, const QString& AValue) = 0;
};

/// The sort orders in the `meta` table of the data database, under "SORTORDER" + frame name, while that
/// database is open; nothing is read or stored while it is closed.
class TDataDBSortOrderStore final : public ISortOrderStore
{
public:
    explicit TDataDBSortOrderStore(TdmDatabase* ADatabase)
        : FDatabase(ADatabase)
    {}

    [[nodiscard]] QString SortOrder(const QString& AFrameName) override;
    void SetSortOrder(const QString& AFrameName, const QString& AValue) override;

private:
    TdmDatabase* FDatabase;
};
