/*
 * The SOAP service of the demo server. Handle unpacks each POST, checks the service namespace and
 * passes Login, Logout and Request on; anything else becomes a client fault. Login keys a new
 * session by a fresh UUID, and each Request spends that session through UseSession before it looks
 * for bytes: first in the answer folder, then among the workflows that arrived at run time, then
 * in the demo data. FLock guards the sessions, the sweep time, the arrived workflows and the
 * periodic count, while the atomic counters are read by Statistics without it.
 */
#include "uDemoServer.h"

#include "uDemoAnswers.h"
#include "uDemoData.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

#include <thread>

namespace {
// Sent as the return text, not as a fault, for a Request or Logout whose session ID the server
// does not hold.
constexpr auto cLostSession = "Fehler: Keine Session";
constexpr auto cBadLogin = "Fehler: Benutzername oder Kennwort falsch";
/// Bold IDs of the workflows that come in while the server runs; the sample world's stay below.
constexpr int cFirstArrivedId = 9001;
constexpr int cMaxNameLength = 255;

// The first value of that name, or an empty string when it is absent. A missing aSessionID
// therefore looks up "", which no session has because sessions are keyed by UUID strings.
QString Param(const TSoapBody& ABody, const QString& AName)
{
    for (const TSoapValue& value : ABody.Values)
        if (value.Name == AName)
            return value.Text;
    return {};
}

// The response element is the operation plus "Response", so "Login" gives "LoginResponse"; the
// status stays 200.
TDemoHttpAnswer Answer(const QString& AOperation, const QList<TSoapValue>& AValues,
                       const QList<TSoapAttachment>& AAttachments = {})
{
    TDemoHttpAnswer answer;
    answer.Message =
        PackSoapMessage({}, WriteSoapEnvelope(AOperation + QStringLiteral("Response"), AValues), AAttachments);
    return answer;
}

// Faults go out with HTTP status 500.
TDemoHttpAnswer Fault(const QString& AFaultCode, const QString& AMessage)
{
    TDemoHttpAnswer answer;
    answer.Status = 500;
    answer.Message = PackSoapMessage({}, WriteSoapFault(AFaultCode, AMessage));
    return answer;
}

TSoapValue Result(const QString& AText)
{
    return {QStringLiteral("return"), TSoapValueKind::svkString, AText};
}

/// Printable form of a client's text for the log: quoted, line breaks escaped, cut when long.
QString Quoted(const QString& AText)
{
    // The text is cut to 80 characters before escaping, so the escaped form can be longer. A
    // 100-character text logs its first 80 characters, escaped, followed by ..." instead of the
    // closing quote.
    QString text = AText.left(80);
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + text + (AText.size() > 80 ? QLatin1String("...\"") : QLatin1String("\""));
}
} // namespace

TDemoSoapService::TDemoSoapService(TDemoServerOptions AOptions)
    : FOptions(std::move(AOptions))
{}

// Any Exception from unpacking or parsing becomes a SOAP-ENV:Client fault with its message. The
// namespace is checked before the element name, and names are compared exactly.
TDemoHttpAnswer TDemoSoapService::Handle(const QByteArray& AContentType, const QByteArray& ABody, QString& ALog)
{
    TSoapBody body;
    try {
        body = ReadSoapEnvelope(UnpackSoapMessage(AContentType, ABody).Envelope);
    } catch (const Exception& e) {
        ALog = QStringLiteral("invalid message: %1").arg(e.Message());
        return Fault(QStringLiteral("SOAP-ENV:Client"), e.Message());
    }
    if (body.Namespace != QLatin1String(cSoapServiceNamespace)) {
        ALog = QStringLiteral("unknown service %1").arg(Quoted(body.Namespace));
        return Fault(QStringLiteral("SOAP-ENV:Client"), QStringLiteral("Unbekannter Dienst: %1").arg(body.Namespace));
    }
    if (body.Element == QLatin1String("Login"))
        return HandleLogin(body, ALog);
    if (body.Element == QLatin1String("Logout"))
        return HandleLogout(body, ALog);
    if (body.Element == QLatin1String("Request"))
        return HandleRequest(body, ALog);
    ALog = QStringLiteral("unknown operation %1").arg(Quoted(body.Element));
    return Fault(QStringLiteral("SOAP-ENV:Client"), QStringLiteral("Unbekannte Operation: %1").arg(body.Element));
}

// An unknown user and a wrong password get the same refusal: a normal LoginResponse with the error
// text and an empty aSessionID, not a fault.
TDemoHttpAnswer TDemoSoapService::HandleLogin(const TSoapBody& ABody, QString& ALog)
{
    const QString user = Param(ABody, QStringLiteral("aUserName"));
    const auto known = FOptions.Users.constFind(user);
    if (known == FOptions.Users.cend() || known.value() != Param(ABody, QStringLiteral("aPassword"))) {
        ALog = QStringLiteral("Login %1: refused").arg(Quoted(user));
        return Answer(QStringLiteral("Login"), {Result(QString::fromUtf8(cBadLogin)),
                                                {QStringLiteral("aSessionID"), TSoapValueKind::svkString, {}}});
    }
    // Id128 gives 32 hex digits without braces or hyphens. It is created outside the lock.
    const QString session = QUuid::createUuid().toString(QUuid::Id128);
    {
        const std::lock_guard lock(FLock);
        const auto now = std::chrono::steady_clock::now();
        // Sweeping here keeps abandoned logins from piling up; it is throttled to once a second.
        SweepSessions(now, false);
        FSessions.insert(session, {now + FOptions.SessionLifetime, now, 0});
    }
    ++FLogins;
    ALog = QStringLiteral("Login %1: ok").arg(Quoted(user));
    return Answer(QStringLiteral("Login"),
                  {Result(FOptions.ClientVersion), {QStringLiteral("aSessionID"), TSoapValueKind::svkString, session}});
}

// Every logout is counted, even one for an unknown session; on success the return text is empty.
TDemoHttpAnswer TDemoSoapService::HandleLogout(const TSoapBody& ABody, QString& ALog)
{
    bool known = false;
    {
        const std::lock_guard lock(FLock);
        known = FSessions.remove(Param(ABody, QStringLiteral("aSessionID"))) > 0;
    }
    ++FLogouts;
    ALog = known ? QStringLiteral("Logout: ok") : QStringLiteral("Logout: no session");
    return Answer(QStringLiteral("Logout"), {Result(known ? QString() : QString::fromUtf8(cLostSession))});
}

// Only lifetime and request count are checked here; idleness is left to SweepSessions. With
// SessionRequests 3, requests one to three pass and the fourth finds Requests == 3, erases the
// session and counts it as expired.
bool TDemoSoapService::UseSession(const QString& ASessionID)
{
    const std::lock_guard lock(FLock);
    const auto session = FSessions.find(ASessionID);
    if (session == FSessions.end())
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= session->Expires || (FOptions.SessionRequests > 0 && session->Requests >= FOptions.SessionRequests)) {
        FSessions.erase(session);
        ++FExpired;
        return false;
    }
    ++session->Requests;
    session->LastUse = now;
    return true;
}

// Const, but changes the mutable FSessions and FLastSweep, so the caller must hold FLock. Sessions
// dropped here do not count towards FExpired.
void TDemoSoapService::SweepSessions(std::chrono::steady_clock::time_point ANow, bool AAlways) const
{
    if (!AAlways && ANow - FLastSweep < std::chrono::seconds(1))
        return;
    FLastSweep = ANow;
    for (auto session = FSessions.begin(); session != FSessions.end();) {
        if (ANow >= session->Expires || ANow - session->LastUse >= FOptions.SessionIdle)
            session = FSessions.erase(session);
        else
            ++session;
    }
}

namespace {
// False when the file cannot be opened, for example when it does not exist.
bool ReadAnswerFile(const QString& APath, QByteArray& AContent)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    AContent = file.readAll();
    return true;
}

// The crafted answer of the folder for the command, if it holds one.
bool AnswerFromFolder(const QString& AFolder, int32_t ACmd, const QString& AExpr, QByteArray& AContent, QString& AError)
{
    // An empty folder turns the feature off.
    if (AFolder.isEmpty())
        return false;
    // The expression joins the file name only when it is letters, digits or underscores, or empty.
    // For cmd 23 with "9001" the order is 23-9001.error, 23-9001, 23.error, 23; with "a/b" only
    // 23.error and 23 are tried.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]*$"));
    QStringList names;
    if (plainName.match(AExpr).hasMatch())
        names << QStringLiteral("%1-%2").arg(ACmd).arg(AExpr);
    names << QString::number(ACmd);
    for (const QString& name : names) {
        const QString path = AFolder + QLatin1Char('/') + name;
        QByteArray error;
        // An .error file wins over the plain file of the same name. Its text becomes the result
        // and AContent is left untouched.
        if (ReadAnswerFile(path + QStringLiteral(".error"), error)) {
            AError = QString::fromUtf8(error);
            return true;
        }
        if (ReadAnswerFile(path, AContent))
            return true;
    }
    return false;
}
} // namespace

// The request is counted before the session check, so requests on lost sessions count too. The
// attachment is always sent, and it is empty when result carries an error; an empty result means
// success.
TDemoHttpAnswer TDemoSoapService::HandleRequest(const TSoapBody& ABody, QString& ALog)
{
    ++FRequests;
    const QString expr = Param(ABody, QStringLiteral("aExpr"));
    bool numeric = false;
    // A non-numeric cmd leaves cmd 0, which is what the log shows.
    const int32_t cmd = Param(ABody, QStringLiteral("cmd")).trimmed().toInt(&numeric);
    TSoapAttachment dataSet;
    dataSet.ContentId = QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
    QString result;
    // The session is checked and spent before the command is validated, so an invalid command on a
    // lost session reports the lost session.
    if (!UseSession(Param(ABody, QStringLiteral("aSessionID")))) {
        result = QString::fromUtf8(cLostSession);
    } else if (!numeric) {
        result = QStringLiteral("Fehler: Ungültiges Kommando");
    } else {
        // The "command/expression" key is looked up before "command". With Delays {"6": 500 ms},
        // every command 6 waits half a second whatever its expression. The sleep holds no lock.
        auto delay = FOptions.Delays.constFind(QString::number(cmd) + QLatin1Char('/') + expr);
        if (delay == FOptions.Delays.cend())
            delay = FOptions.Delays.constFind(QString::number(cmd));
        if (delay != FOptions.Delays.cend())
            std::this_thread::sleep_for(*delay);
        try {
            // Exceptions from the folder, the arrived workflows or the demo data all end up as
            // "Fehler: " plus their message.
            if (!AnswerFromFolder(FOptions.AnswerFolder, cmd, expr, dataSet.Content, result)) {
                std::optional<QByteArray> arrived = ArrivedAnswer(cmd, expr);
                dataSet.Content = arrived ? *std::move(arrived) : DemoServerAnswer(cmd, expr);
            }
        } catch (const Exception& e) {
            result = QStringLiteral("Fehler: ") + e.Message();
        }
    }
    ALog = QStringLiteral("Request %1 %2: %3")
               .arg(cmd)
               .arg(Quoted(expr), result.isEmpty() ? QStringLiteral("%1 bytes").arg(dataSet.Content.size()) : result);
    return Answer(QStringLiteral("Request"),
                  {Result(result),
                   {QStringLiteral("aDataSet"), TSoapValueKind::svkHref,
                    QStringLiteral("cid:") + QString::fromLatin1(dataSet.ContentId)}},
                  {dataSet});
}

int TDemoSoapService::AddInboxItem(const QString& AName)
{
    const std::lock_guard lock(FLock);
    return AddInboxItemLocked(AName);
}

// IDs run on from cFirstArrivedId by position in FArrived: the first is 9001, the second 9002. A
// name that is empty after trimming becomes "Neue Aufgabe N", with N its position counted from 1.
int TDemoSoapService::AddInboxItemLocked(const QString& AName)
{
    Demo::TWorkflow flow;
    flow.Id = cFirstArrivedId + static_cast<int>(FArrived.size());
    flow.List = 6;
    flow.Name = AName.trimmed().left(cMaxNameLength);
    if (flow.Name.isEmpty())
        flow.Name = QStringLiteral("Neue Aufgabe %1").arg(FArrived.size() + 1);
    flow.Sender = QStringLiteral("Demo-Server");
    flow.Receiver = QStringLiteral("Max Müller");
    flow.Subject = flow.Name;
    flow.Type = QStringLiteral("Aufgabe");
    const QDateTime now = QDateTime::currentDateTime();
    // Drops the milliseconds, leaving a whole second.
    flow.Received = now.addMSecs(-now.time().msec());
    FArrived.append(flow);
    return flow.Id;
}

// Due items are added lazily, whenever this is called. With NewInboxEvery 60 s, a call 150 s after
// the start finds two due, and any that are missing are added at once.
QList<Demo::TWorkflow> TDemoSoapService::ArrivedInbox()
{
    const std::lock_guard lock(FLock);
    if (FOptions.NewInboxEvery.count() > 0) {
        const auto due = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - FStarted) /
                         FOptions.NewInboxEvery;
        for (; FPeriodicArrived < due; ++FPeriodicArrived)
            AddInboxItemLocked(QString());
    }
    return FArrived;
}

// Once the folder has no answer, command 6 is always answered from the arrived workflows, even
// when there are none. A command 23 ID of 9001 or more that is not found falls back to the demo
// data.
std::optional<QByteArray> TDemoSoapService::ArrivedAnswer(int32_t ACmd, const QString& AExpr)
{
    if (ACmd == 6)
        return DemoInboxAnswer(ArrivedInbox());
    if (ACmd != 23)
        return std::nullopt;
    bool ok = false;
    const int id = AExpr.trimmed().toInt(&ok);
    if (!ok || id < cFirstArrivedId)
        return std::nullopt;
    for (const Demo::TWorkflow& flow : ArrivedInbox())
        if (flow.Id == id)
            return DemoWorkflowRecord(flow);
    return std::nullopt;
}

// Forces a sweep, so sessions counts only the ones still alive. The counters are read one by one,
// not as a single snapshot.
QByteArray TDemoSoapService::Statistics() const
{
    qsizetype open = 0;
    {
        const std::lock_guard lock(FLock);
        SweepSessions(std::chrono::steady_clock::now(), true);
        open = FSessions.size();
    }
    return QStringLiteral("logins=%1 requests=%2 logouts=%3 sessions=%4 expired=%5\n")
        .arg(FLogins.load())
        .arg(FRequests.load())
        .arg(FLogouts.load())
        .arg(open)
        .arg(FExpired.load())
        .toUtf8();
}
