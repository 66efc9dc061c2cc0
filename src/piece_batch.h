#pragma once

#include "cp1251.h"
#include "key_index.h"
#include "list_format.h"
#include "text_reader.h"

#include <QString>
#include <QStringView>

#include <cstring>
#include <vector>

// Most of a long file's work is looking its lines up in the list, each two fetches from memory
// far from the last (the index's slot, then the text of the entry it names). The pieces are read
// and their keys hashed a batch ahead, and each fetch is started for the whole batch before any
// is waited for. A piece is decoded only when it adds an entry; one that holds "=" always does.
class PieceBatch
{
public:
    // False when the file has no piece left.
    bool read(TextReader &reader, const KeyIndex &index)
    {
        m_count = 0;
        while (m_count < kAhead) {
            Piece &piece = m_pieces[m_count];
            if (!reader.readPiece(piece.bytes, kPieceBytes, piece.size))
                break;
            piece.split = std::memchr(piece.bytes, kSplit, size_t(piece.size)) != nullptr;
            if (!piece.split) {
                caseFoldAnsi(piece.bytes, piece.size, piece.folded);
                piece.hash = KeyIndex::hash(piece.key());
                index.prefetchSlot(piece.hash);
            }
            ++m_count;
        }
        for (int i = 0; i < m_count; ++i) {
            if (!m_pieces[i].split)
                index.prefetchKeyText(m_pieces[i].hash);
        }
        return m_count > 0;
    }

    // Each piece a keyed write of "0", in the file's order; the texts that it decodes go to
    // decoded, when given.
    void store(KeyIndex &index, std::vector<QString> *decoded) const
    {
        for (int i = 0; i < m_count; ++i) {
            const Piece &piece = m_pieces[i];
            if (!piece.split && index.setValueOfFolded(piece.key(), piece.hash, m_zero))
                continue;
            const QString text = fromAnsi(piece.bytes, piece.size);
            if (decoded)
                decoded->push_back(text);
            if (piece.split)
                index.setValueOf(text, m_zero);
            else
                index.appendNew(text, m_zero, piece.hash);
        }
    }

private:
    static constexpr int kAhead = 64;
    struct Piece
    {
        qsizetype size;
        char bytes[kPieceBytes];
        char16_t folded[kPieceBytes];
        quint32 hash;
        bool split;
        QStringView key() const { return QStringView(folded, size); }
    };
    Piece m_pieces[kAhead];
    int m_count = 0;
    const QString m_zero = QStringLiteral("0");
};
