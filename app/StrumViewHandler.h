// The strum view's measurement: capture buffers of StrumHopSamples, the strum estimator fed with each,
// one frame per reading, the strings those of the musician's instrument (a guitar for chromatic) tuned
// as the precise view tunes them. The view's object (app/StrumViewHandler.cpp) drives it. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/strum/StrumTracker.h"
#include "analysis/tuning/Tuning.h"
#include "win32/windows.h"

// The rate the strum view records at, the precise view's.
inline constexpr uint32_t StrumCaptureRate = 8000;
// Samples per capture buffer and per reading: 50 ms, the strum estimator's least spacing of analyses,
// so each reading is a new analysis (through the first second of a strum; the estimator analyses every
// other reading once its window is a second long) and the view is drawn 20 times a second.
inline constexpr uint32_t StrumHopSamples = 400;

// The tuning the strum view reads: the settings', with a guitar in place of an instrument without
// strings (chromatic).
tuning::Tuning StrumTuning();
// Whether StrumTuning put a guitar in place of the settings' instrument.
bool StrumReadsGuitarInstead();

// A fresh estimator and view state for the strings StrumTuning gives now.
void StartStrumAnalysis();
// Every captured block of the strum view: the estimator, and a frame for each reading.
void OnStrumBlock(HWND window, const int16_t* samples, uint32_t count);
// What the strum view shows about the recording when it cannot record; empty when it records.
void SetStrumTrouble(const std::string& text);
// The line the view shows about the recording now (the trouble, else the device's notice).
std::string StrumNoticeNow();

// Called with every reading of the strum view, when set (tests count them). It must not change anything
// the view reads.
using StrumReadingObserver = void (*)(const strum::StrumReading& reading);
void SetStrumReadingObserver(StrumReadingObserver observer);

// Draws the view again from its last readings; a change of the settings' strings starts the estimator
// afresh on the new targets. Does nothing before the first start.
void RedrawStrumView(HWND window);
