#include "statmach/Statmach.h"
