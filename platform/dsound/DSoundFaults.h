// The call counter, the fault switch and the count of live objects behind
// DSound_SetFault and DSound_LiveObjectCount, for the layer's own files.
#pragma once

#include "DSound.h"

// Counts the call; true, with the result to return, when a fault is set for it.
bool DSound_CheckFault(DSoundCall call, HRESULT& result);

void DSound_ObjectCreated();
void DSound_ObjectDestroyed();
