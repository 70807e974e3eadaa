#include "world/Sleigh.h"
