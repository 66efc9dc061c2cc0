#include "list_content.h"

#include "list_format.h"
#include "text_reader.h"

ListContent listContent(const QString &path)
{
    TextReader reader;
    if (reader.open(path) != TextReader::OpenResult::Opened)
        return ListContent::Unreadable;
    // Each piece is what the load makes an entry of; its denomination ends at the first "=".
    for (QString piece; reader.readPiece(piece, kPieceBytes);) {
        if (!denominationOf(piece).isEmpty())
            return ListContent::Denomination;
    }
    return reader.failed() ? ListContent::Unreadable : ListContent::NoDenomination;
}
