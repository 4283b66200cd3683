/*
 * Gives each global declared in the header its one definition.
 */
#include "records/MeasurementRecords.h"

int32_t Running = 0;
uint32_t TickPeriod = 0;
int16_t* CaptureBlock = nullptr;
int32_t CaptureBlockBytes = 0;
ComplexValue* SpectrumBuffer = nullptr;
double* HannTable = nullptr;
