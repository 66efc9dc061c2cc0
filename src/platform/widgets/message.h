#pragma once

#include <QString>

#include <functional>

// The message box through which file failures are reported. The window installs the real modal
// dialog; tests install a recorder. Without a handler the text goes to standard error.
void showMessage(const QString &text);

using MessageHandler = std::function<void(const QString &text)>;
// Returns the handler that was installed before.
MessageHandler setMessageHandler(MessageHandler handler);
