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
inline constexpr int PreciseMenu = 110;  // the precise view's menu and menu-bar description
inline constexpr int StrumMenu = 111;    // the strum view's, laid out as the precise view's

// Commands (the low word of WM_COMMAND's wParam). IDOK (1) from Ctrl+Q also leaves the program.
inline constexpr int CmdFile = 40001;  // the menu bar's "File" button; it only opens its menu
inline constexpr int CmdInfo = 40003;
inline constexpr int CmdMeasure = 40004;  // posted once at start-up; a second delivery stops
inline constexpr int CmdSwitchView =
    40005;                                  // File menu and Ctrl+V: classic -> precise, the others -> classic
inline constexpr int CmdStrumView = 40006;  // Ctrl+S and the strum view's File menu: strum <-> precise
inline constexpr int CmdExit = 40012;
// The precise view's settings, from its keys and its Tune menu; the classic view ignores them.
inline constexpr int CmdA4Up = 40101;               // A4 + 0.1 Hz (Up)
inline constexpr int CmdA4Down = 40102;             // A4 - 0.1 Hz (Down)
inline constexpr int CmdA4UpHz = 40103;             // A4 + 1 Hz (Right)
inline constexpr int CmdA4DownHz = 40104;           // A4 - 1 Hz (Left)
inline constexpr int CmdA4Reset = 40105;            // A4 440 Hz (0)
inline constexpr int CmdNextInstrument = 40106;     // I
inline constexpr int CmdNextTemperament = 40107;    // T
inline constexpr int CmdNextRoot = 40108;           // R: the temperament's root a semitone up
inline constexpr int CmdNextTransposition = 40109;  // K: C, Bb, Eb, F
inline constexpr int CmdA4Orchestra = 40110;        // A4 442 Hz (menu)
inline constexpr int CmdA4Baroque = 40111;          // A4 415 Hz (menu)
inline constexpr int CmdA4Shown = 40112;            // the A4 menu's line for a value no item has: no action
// The menus' direct choices: the n-th built-in instrument, temperament and transposition, in the order
// the tuning vocabulary lists them.
inline constexpr int CmdInstrumentFirst = 40120;  // ... + 12
inline constexpr int InstrumentItems = 13;
inline constexpr int CmdTemperamentFirst = 40140;  // ... + 5
inline constexpr int TemperamentItems = 6;
inline constexpr int CmdTranspositionFirst = 40150;  // ... + 3
inline constexpr int TranspositionItems = 4;
// The precise view's pitch pipe, from its keys; the classic view ignores them.
inline constexpr int CmdPipePlay = 40201;      // P: starts or stops the pipe
inline constexpr int CmdPipeNoteUp = 40202;    // N: the next string up, or a semitone up
inline constexpr int CmdPipeNoteDown = 40203;  // B: the next string down, or a semitone down
inline constexpr int CmdPipeLouder = 40204;    // V: volume + 10 %
inline constexpr int CmdPipeQuieter = 40205;   // C: volume - 10 %
inline constexpr int CmdPipeString1 = 40211;   // 1 ... 9: plays string 1 ... 9 (40211 ... 40219)
inline constexpr int CmdPipeString9 = 40219;
// Items the precise view's pop-ups get when they open: the recording devices under File (the default,
// then device 0 ...) and the settings file's own tunings under Strings.
inline constexpr int CmdInputDefault = 40301;
inline constexpr int CmdInputDeviceFirst = 40302;  // ... + 63
inline constexpr int InputDeviceItems = 64;
inline constexpr int CmdUserTuningFirst = 40400;  // ... + 31
inline constexpr int UserTuningItems = 32;

// Strings
inline constexpr int StrMainClass = 3;          // "Tuner": the main window's class name
inline constexpr int StrInfoButton = 40021;     // "Info"
inline constexpr int StrFileButton = 40041;     // "File"
inline constexpr int StrA4Button = 40042;       // "A4"
inline constexpr int StrStringsButton = 40043;  // "Strings": the instrument menu
inline constexpr int StrTuningButton = 40044;   // "Tuning": temperaments, root, transposition
inline constexpr int StrSoundButton = 40045;    // "Sound": the pitch pipe
