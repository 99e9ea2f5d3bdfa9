#pragma once

#include <QString>

#include <exception>

/// Base of every failure the program raises: a message for the user (German) or, for crypto
/// format errors, the fixed English texts.
class Exception : public std::exception
{
public:
    explicit Exception(QString AMessage)
        : FMessage(std::move(AMessage))
        , FUtf8(FMessage.toUtf8())
    {}

    [[nodiscard]] const QString& Message() const noexcept { return FMessage; }
    [[nodiscard]] const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

/// Text that does not convert to the asked type (integer, Boolean, date-time).
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

/// A file that an operation needs is missing.
class EFileNotFoundException : public Exception
{
public:
    using Exception::Exception;
};

/// A value outside what the operation can handle.
class ERangeError : public Exception
{
public:
    using Exception::Exception;
};

/// An operating system call failed; the message is the system's text.
class EOSError : public Exception
{
public:
    using Exception::Exception;
};

/// A programming error: a contract between parts of the program was broken. Raised instead of aborting so
/// that tests can see it; never shown as a user message.
class EAssertionFailed : public Exception
{
public:
    using Exception::Exception;
};

/// Checks a contract of the program itself; ALocation names the routine.
inline void QuenorAssert(bool ACondition, const char* ALocation, const char* AWhat)
{
    if (!ACondition)
        throw EAssertionFailed(QString::fromLatin1(ALocation) + QStringLiteral(": ") + QString::fromLatin1(AWhat));
}
