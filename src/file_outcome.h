#pragma once

// What a load, an addition or a save of a denomination file did.
enum class FileResult {
    Done, // loaded (the file may have been empty), added or saved
    Missing, // a load found no such file
    Unreadable, // a load could not open the file, or could not put a torn one right first
    CutShort, // a read error ended a load: what was read stays, but is not the whole file
    Refused, // the name leads where this window may not write (a link it may not follow)
    CannotOpen, // an addition could not open the file
    CannotCreate, // a save could not make the new file
    CannotWrite, // a write failed, a torn file stayed torn, or the code page lacks a character
    Busy, // another window or program held the list for the whole wait
    NoCurrency, // the index names no currency
};

struct FileOutcome
{
    FileResult result = FileResult::Done;
    // Before it, the file that a killed save had torn was put right from its copy.
    bool repaired = false;
};
