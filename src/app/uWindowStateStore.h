#pragma once

#include <QByteArray>
#include <QString>

class TdmDatabase;

/// Where windows keep their geometry and splitter positions between runs, one value per window part (its
/// component name). The windows are handed it, so that they know nothing of the databases.
class IWindowStateStore
{
public:
    virtual ~IWindowStateStore() = default;
    /// The stored bytes; empty when there are none, they do not decode, or the store cannot be read now.
    [[nodiscard]] virtual QByteArray WindowState(const QString& AName) = 0;
    /// Stores the bytes; does nothing when the store cannot be written now.
    virtual void SetWindowState(const QString& AName, const QByteArray& AValue) = 0;
};

/// The window states in the `meta` table of the encrypted data database, Base64 under "WINDOWSTATE" + name,
/// while that database is open; nothing is read or stored while it is closed.
class TDataDBWindowStateStore final : public IWindowStateStore
{
public:
    explicit TDataDBWindowStateStore(TdmDatabase* ADatabase)
        : FDatabase(ADatabase)
    {}

    [[nodiscard]] QByteArray WindowState(const QString& AName) override;
    void SetWindowState(const QString& AName, const QByteArray& AValue) override;

private:
    TdmDatabase* FDatabase;
};
