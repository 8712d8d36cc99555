// A fault on request, for tests only: at a boundary's unit of work whose
// name matches, an internal error is thrown or a real segmentation fault
// made. Off unless a test sets `gTestFault`.
#pragma once

#include <string>
#include <string_view>

enum class FaultPlace { kNone, kCommand, kModule, kFunction, kHeaders };
enum class FaultKind { kInternalError, kSegmentationFault };

struct TestFault {
    FaultPlace place = FaultPlace::kNone;
    FaultKind kind = FaultKind::kInternalError;
    std::string name;  // the function's host name or the module's name; empty: any
};

extern TestFault gTestFault;

// True when a test asked for a fault at `place`.
inline bool TestFaultArmed(FaultPlace place) { return gTestFault.place == place; }
// Called by the boundaries at the start of their unit of work: faults when
// the test asked for it here.
void InjectTestFault(FaultPlace place, std::string_view name);
