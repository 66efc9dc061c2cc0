/*
 * Calls the handler and shows what escapes it: an Exception's message, anything else without text.
 */
#include "guarded_handler.h"

#include "exceptions.h"
#include "message_box.h"

void runGuarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const Exception &error) {
        showException(error.message());
    } catch (...) {
        showException(QString());
    }
}
