#include "file_messages.h"

namespace {
// The word for the result alone; empty where it needs none.
QString resultMessage(FileResult result)
{
    switch (result) {
    case FileResult::Missing:
    case FileResult::Unreadable:
    case FileResult::Refused:
    case FileResult::CannotOpen:
        return QStringLiteral("Файл не удается открыть");
    case FileResult::CannotCreate:
        return QStringLiteral("Файл не удается создать");
    case FileResult::CannotWrite:
        return QStringLiteral("Файл не удается записать");
    case FileResult::Busy:
        return QStringLiteral("Файл списка занят другим окном Таливо или другой программой");
    case FileResult::Done:
    case FileResult::CutShort: // the rows read are shown; the window only keeps them from a save
    case FileResult::NoCurrency:
        break;
    }
    return QString();
}
} // namespace

QStringList fileMessages(const FileOutcome &outcome)
{
    QStringList messages;
    // The repair comes first, before the operation goes on.
    if (outcome.repaired)
        messages << QStringLiteral("Файл восстановлен после прерванной записи");
    const QString result = resultMessage(outcome.result);
    if (!result.isEmpty())
        messages << result;
    return messages;
}
