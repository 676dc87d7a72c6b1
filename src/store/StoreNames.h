#pragma once

// The window's code still reads this here; the records layer owns it now.
#include "services/records/StoreNames.h"
