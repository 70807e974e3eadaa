#include "maths/NiftyMaths.h"
