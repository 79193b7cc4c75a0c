/*
 * Gives the shared theme flag its starting value, 1, the new theme.
 */
#include "editor/ThemeFlag.h"

int themeIsNew = 1;
