#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The errors a handler may raise. The message is what the user reads in the exception display.
class Exception : public std::exception
{
public:
    explicit Exception(const QString &message = QString());
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

class EOverflow : public Exception
{
public:
    using Exception::Exception;
};
