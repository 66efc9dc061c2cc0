#include "display_check.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
// A variable's value, or null where it is unset or empty.
const char *valueOf(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
}

bool isSet(const char *name)
{
    return valueOf(name) != nullptr;
}

// Connects a stream socket to the address and closes it again: whether anyone listens there.
bool socketAnswers(int family, const sockaddr *address, socklen_t size)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int result = 0;
    do {
        result = ::connect(fd, address, size);
    } while (result != 0 && errno == EINTR);
    ::close(fd);
    return result == 0;
}

// A local socket by its path; abstract: in the abstract namespace, where the X server also listens.
bool localSocketAnswers(const std::string &path, bool abstract = false)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const auto size
        = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    return socketAnswers(AF_UNIX, reinterpret_cast<const sockaddr *>(&address), size);
}

// Whether an X server listens where the display name points: "[host]:number[.screen]", the local
// socket of the number for no host or "unix", a socket's path for a host that is one, else TCP
// port 6000 + number on the host. Only the socket is tried, not the X handshake: a server whose
// last client leaves resets itself, and a probe that completed the handshake could be that
// client, just before Qt connects.
bool xServerAnswers(const char *display)
{
    const std::string name(display);
    const size_t colon = name.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string host = name.substr(0, colon);
    const std::string number = name.substr(colon + 1, name.find('.', colon) - colon - 1);
    if (number.empty() || number.size() > 5
        || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // A socket's own path, as some systems name the display.
    if (!host.empty() && host.front() == '/')
        return localSocketAnswers(host);
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + number;
        return localSocketAnswers(path, true) || localSocketAnswers(path);
    }
    addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const std::string port = std::to_string(6000 + std::stoi(number));
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return false;
    bool answers = false;
    for (const addrinfo *at = found; at && !answers; at = at->ai_next)
        answers = socketAnswers(at->ai_family, at->ai_addr, at->ai_addrlen);
    ::freeaddrinfo(found);
    return answers;
}

// Whether a Wayland compositor listens on the socket that the name gives: a path as it is, a
// bare name in XDG_RUNTIME_DIR, as libwayland finds it.
bool waylandSocketAnswers(const char *name)
{
    std::string path;
    if (name[0] == '/') {
        path = name;
    } else {
        const char *runtime = valueOf("XDG_RUNTIME_DIR");
        if (!runtime)
            return false;
        path = std::string(runtime) + '/' + name;
    }
    return localSocketAnswers(path);
}

// A value as the one line of the message can show it: no control character breaks the line.
std::string printable(const char *value)
{
    std::string text(value);
    for (char &c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return text;
}

// The locale of messages, by the precedence of setlocale.
bool messagesInRussian()
{
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char *locale = valueOf(name))
            return std::strncmp(locale, "ru", 2) == 0;
    }
    return false;
}

struct Display
{
    const char *variable;
    const char *system;
    const char *platform; // Qt's platform plugin for it
    bool (*answers)(const char *value);
};

const Display kDisplays[] = {
    {"DISPLAY", "X11", "xcb", xServerAnswers},
    {"WAYLAND_DISPLAY", "Wayland", "wayland", waylandSocketAnswers},
};
} // namespace

// Without a display, or with one that does not answer, Qt would abort with a core dump and an
// English message about its plugins. A platform given by name (offscreen) is Qt's to judge.
bool reportMissingDisplay()
{
    if (isSet("QT_QPA_PLATFORM"))
        return false;
    const bool russian = messagesInRussian();
    // Each display named, with its variable's value.
    std::vector<std::pair<const Display *, const char *>> named;
    std::vector<const Display *> answering;
    for (const Display &display : kDisplays) {
        const char *value = valueOf(display.variable);
        if (!value)
            continue;
        named.emplace_back(&display, value);
        if (display.answers(value))
            answering.push_back(&display);
    }
    if (named.empty()) {
        std::fputs(russian ? "tallivo: нет дисплея для окна: не задана ни переменная DISPLAY "
                             "(X11), ни WAYLAND_DISPLAY (Wayland)\n"
                           : "tallivo: no display for the window: neither DISPLAY (X11) nor "
                             "WAYLAND_DISPLAY (Wayland) is set / нет дисплея для окна: не задана "
                             "ни DISPLAY, ни WAYLAND_DISPLAY\n",
            stderr);
        return true;
    }
    if (answering.size() == 1 && named.size() == 2) {
        // Qt tries Wayland first and says so when it fails: sent straight to the one that
        // answers. Set before any thread exists.
        ::setenv("QT_QPA_PLATFORM", answering.front()->platform, 1);
    }
    if (!answering.empty())
        return false;
    // "DISPLAY=:87 (X11)", and the second after "ни"/"nor".
    std::string english;
    std::string russianList;
    for (const auto &[display, value] : named) {
        const std::string item = std::string(display->variable) + '=' + printable(value) + " ("
            + display->system + ')';
        english += (english.empty() ? "" : " or ") + item;
        russianList += std::string(russianList.empty() ? "" : ", ни ") + "к " + item;
    }
    const std::string russianLine = std::string("нет дисплея для окна: не удаётся подключиться ")
        + (named.size() == 2 ? "ни " : "") + russianList;
    const std::string line = russian ? "tallivo: " + russianLine + '\n'
                                     : "tallivo: no display for the window: cannot connect to "
            + std::string(named.size() == 2 ? "either " : "") + english + " / " + russianLine
            + '\n';
    std::fputs(line.c_str(), stderr);
    return true;
}

namespace {
QtMessageHandler g_previousHandler = nullptr;

// Qt's fatal message while it opens its platform: the display refused the program (its
// authority), or the platform's plugin did not load. Every other message goes on as before.
void reportPlatformFailure(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        if (g_previousHandler)
            g_previousHandler(type, context, text);
        return;
    }
    std::string named;
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (const char *value = valueOf(name))
            named += (named.empty() ? "" : ", ") + std::string(name) + '=' + printable(value);
    }
    if (named.empty())
        named = "-";
    const std::string russianLine = "нет дисплея для окна: Qt не смог открыть окно (" + named + ')';
    const std::string line = messagesInRussian()
        ? "tallivo: " + russianLine + '\n'
        : "tallivo: no display for the window: Qt could not open it (" + named + ") / "
            + russianLine + '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}
} // namespace

PlatformFailureReport::PlatformFailureReport()
{
    g_previousHandler = qInstallMessageHandler(reportPlatformFailure);
}

PlatformFailureReport::~PlatformFailureReport()
{
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
}
