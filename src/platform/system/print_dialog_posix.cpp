#include "print_dialog.h"

// Qt draws the dialog itself, with a "print to file" entry among the printers, also when no
// print system runs.
bool printDialogHasFileOutput()
{
    return true;
}
