#pragma once

#include <QString>

// A replace written in place keeps a copy of the new content beside the file until the file holds
// all of it. A process killed meanwhile leaves the copy behind, and maybe the file torn, new bytes
// up to some point and old ones after it.
enum class InterruptedReplace {
    None, // no copy, or one that cannot be looked at now
    Removed, // the file was whole (old or new) or changed since, and the copy is gone
    Repaired, // the file was torn and now holds the copy's content, and the copy is gone
    Failed, // the file was torn and could not be written; the copy stays
};
// Whether a copy is there, cheaply.
bool interruptedReplaceBeside(const QString &path);
// Finishes what the copy beside the file tells. Call it with the file's lock held: a replace
// that is under way keeps a copy too.
InterruptedReplace finishInterruptedReplace(const QString &path);
