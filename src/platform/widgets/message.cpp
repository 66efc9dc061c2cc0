/*
 * Passes messages to one replaceable handler shared by the whole program.
 */
#include "message.h"

#include <cstdio>
#include <utility>

namespace {
MessageHandler &handler()
{
    static MessageHandler current;
    return current;
}
} // namespace

void showMessage(const QString &text)
{
    if (handler()) {
        handler()(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

MessageHandler setMessageHandler(MessageHandler newHandler)
{
    // An empty newHandler sends later messages to standard error again.
    return std::exchange(handler(), std::move(newHandler));
}
