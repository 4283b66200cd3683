// The recording device the link opens: the one the settings name (as the sound server names it), else
// the server's default. A name no device has (gone, or a host that cannot list its devices) falls back to the
// default, said once on stderr and kept as a notice for the screen. GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "win32/windows.h"

// The name to record from; empty for the default.
void SetInputDeviceName(const std::string& name);

// The device id for waveInOpen: the named device's, else WAVE_MAPPER. A name matches a device's name,
// or starts with it when the device's name was cut to fit its caps.
UINT ChooseInputDevice();

// What the screen says after a fall-back, "no 'USB Mic': the default input", or empty.
const std::string& InputDeviceNotice();

// The recording devices by the names waveInGetDevCapsW gives (cut to MAXPNAMELEN - 1 characters), in
// device-id order; empty when there is the default alone.
std::vector<std::string> InputDeviceNames();

// The device id the last ChooseInputDevice gave: what records now, or WAVE_MAPPER.
UINT ChosenInputDevice();
// Its name as the caps give it; empty for the default.
const std::string& ChosenInputName();
