#pragma once

#include "core/uEventBus.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

/// The answer to a server command, or a local notification such as 1003 (disconnected).
class TStoreChangedEvent : public TEvent
{
public:
    TStoreChangedEvent(int32_t AType, QString AExpr, QString AExpr2, QByteArray AData, QString AGuid)
        : FActionType(AType)
        , FExpr(std::move(AExpr))
        , FExpr2(std::move(AExpr2))
        , FGuid(std::move(AGuid))
        , FData(std::move(AData))
    {}

    [[nodiscard]] std::unique_ptr<TEvent> Clone() const override { return std::make_unique<TStoreChangedEvent>(*this); }

    [[nodiscard]] int32_t ActionType() const { return FActionType; }
    [[nodiscard]] const QString& Expr() const { return FExpr; }
    [[nodiscard]] const QString& Expr2() const { return FExpr2; }
    [[nodiscard]] const QString& Guid() const { return FGuid; }
    /// The answer bytes (a dataset stream for most commands); empty means no rows.
    [[nodiscard]] const QByteArray& Data() const { return FData; }

private:
    int32_t FActionType;
    QString FExpr;
    QString FExpr2;
    QString FGuid;
    QByteArray FData;
};

/// A file fetched for a share button (commands 36 to 39).
class TStoreShareButtonChangedEvent : public TStoreChangedEvent
{
public:
    TStoreShareButtonChangedEvent(int32_t AType, QString AName, QString AFileExt, QByteArray AFileData)
        : TStoreChangedEvent(AType, {}, {}, std::move(AFileData), {})
        , FName(std::move(AName))
        , FFileExt(std::move(AFileExt))
    {}

    [[nodiscard]] std::unique_ptr<TEvent> Clone() const override
    {
        return std::make_unique<TStoreShareButtonChangedEvent>(*this);
    }

    [[nodiscard]] const QString& Name() const { return FName; }
    [[nodiscard]] const QString& FileExt() const { return FFileExt; }

private:
    QString FName;
    QString FFileExt;
};

/// The message of a failed background request.
class TStoreErrorEvent : public TEvent
{
public:
    explicit TStoreErrorEvent(QString AData)
        : FData(std::move(AData))
    {}

    [[nodiscard]] std::unique_ptr<TEvent> Clone() const override { return std::make_unique<TStoreErrorEvent>(*this); }
    [[nodiscard]] const QString& Data() const { return FData; }

private:
    QString FData;
};

/// The UseStyle setting that every window applies.
class TStoreStyleChangedEvent : public TEvent
{
public:
    explicit TStoreStyleChangedEvent(bool AUseStyle)
        : FData(AUseStyle)
    {}

    [[nodiscard]] std::unique_ptr<TEvent> Clone() const override
    {
        return std::make_unique<TStoreStyleChangedEvent>(*this);
    }
    [[nodiscard]] bool Data() const { return FData; }

private:
    bool FData;
};
