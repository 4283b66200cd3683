// Numbers of the program's resources and commands. Every resource belongs to the program's own instance.
#pragma once

// Resources
inline constexpr int MainAccelerators = 3;
inline constexpr int AppIcon = 101;
inline constexpr int MainMenu = 102;  // the menu and the menu-bar description of the same number
inline constexpr int DlgInfo = 103;
inline constexpr int DlgMemoryError = 104;
inline constexpr int DlgRecordBufferError = 105;
inline constexpr int DlgAudioError = 106;

// Commands (the low word of WM_COMMAND's wParam). IDOK (1) from Ctrl+Q also leaves the program.
inline constexpr int CmdFile = 40001;  // the menu bar's "File" button; it only opens its menu
inline constexpr int CmdInfo = 40003;
inline constexpr int CmdMeasure = 40004;     // posted once at start-up; a second delivery stops
inline constexpr int CmdSwitchView = 40005;  // File menu and Ctrl+V: classic <-> precise view
inline constexpr int CmdExit = 40012;

// Strings
inline constexpr int StrMainClass = 3;       // "Tuner": the main window's class name
inline constexpr int StrInfoButton = 40021;  // "Info"
inline constexpr int StrFileButton = 40041;  // "File"
