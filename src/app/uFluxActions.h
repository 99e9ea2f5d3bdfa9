#pragma once

#include "core/uSettings.h"

#include <QObject>
#include <QString>

#include <cstdint>

/// A request for the dispatcher: a command number (or local action 1000-1003) with its expressions.
/// The dispatcher takes ownership of every action handed to it.
class TFluxAction
{
public:
    TFluxAction(QString AGuid, int32_t AType, QString AExpr, QObject* AData = nullptr, bool ADataOwner = false)
        : FActionType(AType)
        , FExpr(std::move(AExpr))
        , FData(AData)
        , FDataOwner(ADataOwner)
        , FGuid(std::move(AGuid))
    {}
    TFluxAction(const TFluxAction&) = delete;
    TFluxAction& operator=(const TFluxAction&) = delete;
    virtual ~TFluxAction()
    {
        if (FDataOwner)
            delete FData;
    }

    [[nodiscard]] int32_t ActionType() const { return FActionType; }
    void SetActionType(int32_t AValue) { FActionType = AValue; }
    [[nodiscard]] const QString& Expr() const { return FExpr; }
    void SetExpr(const QString& AValue) { FExpr = AValue; }
    /// Sent to the server only by command 18.
    [[nodiscard]] const QString& Expr2() const { return FExpr2; }
    void SetExpr2(const QString& AValue) { FExpr2 = AValue; }
    [[nodiscard]] QObject* Data() const { return FData; }
    void SetData(QObject* AValue) { FData = AValue; }
    [[nodiscard]] bool DataOwner() const { return FDataOwner; }
    void SetDataOwner(bool AValue) { FDataOwner = AValue; }
    /// Identifies the request: its outcome reaches the asker by it, and log lines name it.
    [[nodiscard]] const QString& Guid() const { return FGuid; }
    void SetGuid(const QString& AValue) { FGuid = AValue; }

private:
    int32_t FActionType;
    QString FExpr;
    QString FExpr2;
    QObject* FData;
    bool FDataOwner;
    QString FGuid;
};

/// Local action 1000: new app settings.
class TFluxSettingsAction : public TFluxAction
{
public:
    TFluxSettingsAction(int32_t AType, const TSettings& ASettings);
    [[nodiscard]] const TSettings& Settings() const { return FSettings; }

private:
    TSettings FSettings;
};

/// Local action 1001: new connection settings.
class TFluxConnectionSettingsAction : public TFluxAction
{
public:
    TFluxConnectionSettingsAction(int32_t AType, const TConnectionSettings& AConnectionSettings);
    [[nodiscard]] const TConnectionSettings& ConnectionSettings() const { return FConnectionSettings; }

private:
    TConnectionSettings FConnectionSettings;
};
