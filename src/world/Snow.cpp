#include "world/Snow.h"
