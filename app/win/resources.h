// Resource ids shared by fenmarrow.rc and the program. Macros, as the
// resource compiler reads this file too.
#pragma once

// The program's icon; the lowest id, so that Explorer shows it for the .exe.
#define FENMARROW_ICON 1
