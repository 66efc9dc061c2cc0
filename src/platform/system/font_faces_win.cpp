#include "font_faces.h"

#include <QFontDatabase>

// Windows' own "MS Sans Serif" is a bitmap face in a few sizes, of which Qt takes the one
// nearest in its cell height: asked for a text height of 11 pixels, it takes the next size
// up, and the texts no longer fit their controls. A face that is there in bitmaps alone is
// passed over for one that scales to the design's size, first of all the bitmap face's
// scalable twin "Microsoft Sans Serif".
QStringList withoutBitmapOnlyFaces(QStringList families)
{
    const QStringList installed = QFontDatabase::families();
    families.removeIf([&installed](const QString &name) {
        return installed.contains(name, Qt::CaseInsensitive)
            && !QFontDatabase::isSmoothlyScalable(name);
    });
    return families;
}
