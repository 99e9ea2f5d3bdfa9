#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

/// Hands files, mail addresses and telephone numbers to the programs the desktop has for them. The windows get
/// it from the composition root; whoever asks learns of a failure, in a sentence for the user, and nobody else.
class IDesktopOpener
{
public:
    /// Gets the German sentence that says what went wrong and what the user can do instead.
    using TFailedProc = std::function<void(const QString& AMessage)>;

    virtual ~IDesktopOpener() = default;

    /// Opens the URL with the desktop's program for it. AOnFailed runs on the GUI thread when the desktop has no
    /// program for it or the program could not be started, and not at all once AContext is gone.
    virtual void OpenUrl(const QUrl& AUrl, const QObject* AContext, TFailedProc AOnFailed) = 0;

    void OpenFile(const QString& AFileName, const QObject* AContext, TFailedProc AOnFailed);
    /// Starts a mail to the address (MailToUrl).
    void OpenMailTo(const QString& AAddress, const QString& ASubject, const QString& ABody, const QObject* AContext,
                    TFailedProc AOnFailed);
    /// Starts a call through the desktop's "tel:" handler (TelUrl).
    void OpenTel(const QString& ANumber, const QObject* AContext, TFailedProc AOnFailed);
};

/// What the user reads when the desktop could not open the URL: AExitCode is the opener's exit status
/// (xdg-open: 3 no tool for it, 4 the action failed), -1 when it could not be started at all.
[[nodiscard]] QString DesktopOpenFailure(const QUrl& AUrl, int AExitCode);

/// Runs xdg-open (or the program named) once per URL, without a shell and without waiting for it: each child is
/// watched until it ends, so none is left behind as a zombie, and its exit status says whether the desktop had
/// a program for the URL. Local files go to the program that QUENOR_OPEN_COMMAND names, when it is set.
class TDesktopOpener final : public QObject, public IDesktopOpener
{
    Q_OBJECT

public:
    explicit TDesktopOpener(QString AProgram = QStringLiteral("xdg-open"), QObject* AParent = nullptr);
    /// Openers still running are left to finish on their own; their outcome is no longer reported.
    ~TDesktopOpener() override;

    void OpenUrl(const QUrl& AUrl, const QObject* AContext, TFailedProc AOnFailed) override;

    /// How many of the started programs have not ended yet.
    [[nodiscard]] int Running() const;

private:
    QString FProgram;
};
