#include "print_dialog.h"

// The system's own dialog, which lists installed printers only and refuses to open for Qt's PDF
// output (no printer installed, the spooler stopped).
bool printDialogHasFileOutput()
{
    return false;
}
