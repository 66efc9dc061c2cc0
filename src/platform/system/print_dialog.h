#pragma once

// What the system's print dialog offers. Each side has a file of its own: print_dialog_posix.cpp
// and print_dialog_win.cpp.

// Whether Qt's print dialog also prints into a PDF file, and so opens where no printer is
// installed. Where it does not, a printer that Qt cannot drive natively gets no dialog at all.
bool printDialogHasFileOutput();
