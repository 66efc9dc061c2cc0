#include "font_faces.h"

// The faces that fontconfig offers scale.
QStringList withoutBitmapOnlyFaces(QStringList families)
{
    return families;
}
