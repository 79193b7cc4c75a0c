#pragma once

// 1 while the new theme is shown, 0 for the old one. Shared by every editor
// of the process; written and read on the message thread only.
extern int themeIsNew;
