#include "world/City.h"
