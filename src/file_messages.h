#pragma once

#include "denomination_files.h"

#include <QStringList>

// What the windows say of a load, an addition or a save: the messages, in the order in which they
// are shown, none where the outcome needs no word.
QStringList fileMessages(const FileOutcome &outcome);
