// The run state: one object for the whole run.
#include "records/run_state.h"

RunState run_state;
