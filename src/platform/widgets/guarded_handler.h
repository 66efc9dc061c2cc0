#pragma once

#include <functional>
#include <type_traits>
#include <utility>

// Runs a handler of a form. An exception that escapes it goes to the exception display and the
// program goes on: Qt must never unwind through its event loop.
void runGuarded(const std::function<void()> &handler);

// The adaptor through which every handler is connected. The handler gets the event's arguments
// when it takes them and none otherwise, so a signal's extra arguments may be ignored.
template<typename Handler>
class GuardedHandler
{
public:
    explicit GuardedHandler(Handler handler)
        : m_handler(std::move(handler))
    { }

    template<typename... Args>
    void operator()(Args &&...args) const
    {
        runGuarded([&] {
            if constexpr (std::is_invocable_v<const Handler &, Args &&...>)
                m_handler(std::forward<Args>(args)...);
            else
                m_handler();
        });
    }

private:
    Handler m_handler;
};

template<typename Handler>
GuardedHandler<std::decay_t<Handler>> guarded(Handler &&handler)
{
    return GuardedHandler<std::decay_t<Handler>>(std::forward<Handler>(handler));
}
