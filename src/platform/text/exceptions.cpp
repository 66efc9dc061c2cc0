/*
 * Keeps a UTF-8 copy of the message, so the pointer from what() stays valid while the exception
 * lives.
 */
#include "exceptions.h"

Exception::Exception(const QString &message)
    : m_message(message)
    , m_utf8(message.toUtf8())
{ }
