#pragma once

#include "core/uEventBus.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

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
    /// When the answer came from the server, for an offline copy; invalid for an answer fresh from the server.
    [[nodiscard]] const QDateTime& StoredAt() const { return FStoredAt; }
    void SetStoredAt(const QDateTime& AValue) { FStoredAt = AValue; }

private:
    int32_t FActionType;
    QString FExpr;
    QString FExpr2;
    QString FGuid;
    QByteArray FData;
    QDateTime FStoredAt;
};

/// A file fetched for a share button (commands 36 to 39); Expr is the request's expression (the document's
/// Bold_ID).
class TStoreShareButtonChangedEvent : public TStoreChangedEvent
{
public:
    TStoreShareButtonChangedEvent(int32_t AType, QString AName, QString AFileExt, QByteArray AFileData,
                                  QString AExpr = {}, QString AGuid = {})
        : TStoreChangedEvent(AType, std::move(AExpr), {}, std::move(AFileData), std::move(AGuid))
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

/// The message of a failed request, with the action type, expression and GUID of that request (0 and empty
/// when no request is named).
class TStoreErrorEvent : public TEvent
{
public:
    explicit TStoreErrorEvent(QString AData, int32_t AActionType = 0, QString AExpr = {}, QString AGuid = {})
        : FData(std::move(AData))
        , FActionType(AActionType)
        , FExpr(std::move(AExpr))
        , FGuid(std::move(AGuid))
    {}

    [[nodiscard]] std::unique_ptr<TEvent> Clone() const override { return std::make_unique<TStoreErrorEvent>(*this); }
    [[nodiscard]] const QString& Data() const { return FData; }
    [[nodiscard]] int32_t ActionType() const { return FActionType; }
    [[nodiscard]] const QString& Expr() const { return FExpr; }
    [[nodiscard]] const QString& Guid() const { return FGuid; }
    /// The technical text behind a network failure (the HTTP library's), for the log and a tool tip; empty when
    /// the message says all.
    [[nodiscard]] const QString& Detail() const { return FDetail; }
    void SetDetail(QString ADetail) { FDetail = std::move(ADetail); }
    /// The server could not be reached at all; the program shows that once, not with each request.
    [[nodiscard]] bool ServerUnreachable() const { return FServerUnreachable; }
    void SetServerUnreachable(bool AValue) { FServerUnreachable = AValue; }
    /// The user cancelled the request; the asker shows that it stopped, no error.
    [[nodiscard]] bool Cancelled() const { return FCancelled; }
    void SetCancelled(bool AValue) { FCancelled = AValue; }

private:
    QString FData;
    int32_t FActionType;
    QString FExpr;
    QString FGuid;
    QString FDetail;
    bool FServerUnreachable = false;
    bool FCancelled = false;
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

/// What the asker of a request receives: the answer (a TStoreShareButtonChangedEvent for the file commands,
/// an empty answer for a local action that worked) or the failure.
using TAnswerProc = std::function<void(const TStoreChangedEvent& AAnswer)>;
using TRequestErrorProc = std::function<void(const TStoreErrorEvent& AError)>;
/// What an asker that takes offline copies receives before the outcome: the stored copy of the same request
/// (StoredAt() valid), at once, while the server is asked.
using TCachedAnswerProc = std::function<void(const TStoreChangedEvent& AAnswer)>;
