// The data tables behind ProgramResources, one per resource that is more than a line.
#pragma once

#include "win32/windows.h"

extern const DLGTEMPLATEW InfoDialogTemplate;               // 103
extern const DLGTEMPLATEW MemoryErrorDialogTemplate;        // 104
extern const DLGTEMPLATEW RecordBufferErrorDialogTemplate;  // 105
extern const DLGTEMPLATEW AudioErrorDialogTemplate;         // 106
extern const ICONGROUPW AppIconPictures;                    // 101

// The Info box's own lines.
extern const wchar_t InfoVersionText[];
extern const wchar_t InfoNoticeText[];
extern const wchar_t InfoGuideText[];
extern wchar_t InfoAddressText[];  // the guide's path; SetGuidePath may change it
