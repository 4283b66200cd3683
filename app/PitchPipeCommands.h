// The precise view's pitch pipe: the note it plays (with an instrument, one of its strings; without, a
// written note chosen from the keyboard), tuned as the view tunes its readings (A4, temperament,
// transposition), at the volume the musician sets and the settings remember. Keys: P starts and stops
// it, N and B move it a string (or a semitone) up and down, 1 to 9 play that string, V and C make it
// louder and quieter. GUI thread only.
#pragma once

#include "analysis/tuning/Tuning.h"
#include "display/PreciseViewModel.h"
#include "win32/windows.h"

// The pipe's note starts at the written A4 without an instrument, at the lowest string with one.
inline constexpr int PipeDefaultNote = 69;
// Written notes the pipe plays: C1 to C7, well inside the 8000/s output.
inline constexpr int PipeLowestNote = 24;
inline constexpr int PipeHighestNote = 96;
inline constexpr int PipeVolumeStep = 10;  // percent

// The command of a key pressed in the precise view, or 0.
int PipeCommandOfKey(WPARAM virtualKey);
bool IsPipeCommand(int command);
// Runs a pipe command (the precise view's object alone calls it); the caller redraws the view
// (RedrawPreciseView), so that what the view shows of the pipe follows.
void RunPipeCommand(int command);

// After a change of the settings: a pipe that plays moves to its note's new target (a new A4,
// temperament, transposition or instrument).
void RetunePitchPipe();
// Before the link closes: the pipe falls silent and forgets its device.
void StopPitchPipe();
// A new window starts the pipe at its default note and lowest string.
void ForgetPitchPipeChoice();

// What the precise view shows of the pipe.
PitchPipeShown CurrentPitchPipe();

// The tuning the pipe's notes and strings come from: the settings' (nullptr, the default), or the one a
// view reads instead (the strum view's guitar in place of chromatic).
using PipeTuningSource = tuning::Tuning (*)();
void SetPipeTuningSource(PipeTuningSource source);
