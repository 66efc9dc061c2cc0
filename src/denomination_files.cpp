#include "denomination_files.h"
